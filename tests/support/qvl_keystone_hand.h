#pragma once
// The running program's keystone tab as the operator's hand works it, with
// the real X pointer (in the script of qvl_run_app; tests that use it have
// "pointer" in their names).
#include <wx/gdicmn.h>

class qvl_keystone2pivot;

// The top right pivot of the first surface of the program's keystone layout.
qvl_keystone2pivot& qvl_layout_corner();
// Its place (the offset it holds).
wxRealPoint qvl_layout_corner_place();
// Shows the keystone tab and drags the corner by the screen pixels given;
// its place then.
wxRealPoint qvl_drag_layout_corner(const wxPoint& by);
