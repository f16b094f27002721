#pragma once
// For fuzz targets that draw: one shown window with the program's
// compatibility context, made on first use and kept for the run.

// Makes the window's context current, making the window first when needed.
void qvl_fuzz_make_gl_current();
