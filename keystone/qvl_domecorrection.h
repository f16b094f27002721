#pragma once
// The dome-projection correction of the keystone output. The correction
// maps are not read yet: the pass copies the editor's canvas unchanged.
class qvl_keystone2;

// Draws the corrected canvas over the unit square into the bound target, at
// the render size; true.
bool draw_dome_correction(const qvl_keystone2& editor);
