#pragma once
// The real X pointer on a native control of a window (a button, a check
// box, a text field), moved and clicked as the operator's hand does it. The
// caller waits for what the click does. Tests that use it have "pointer" in
// their names, so that they get an X server of their own.
#include <string>

class wxWindow;

// A press and release of the left button on the middle of the control. The
// control's window has the keyboard first, as a desktop's window manager
// gives it to the window clicked (the tests' X servers run none).
void qvl_pointer_click_control(wxWindow* control);

// A click into the field (a text field, a combo box or a spin control), all
// of its text selected with Ctrl+A and deleted, and the text typed with the
// real keys; returns once the field shows it.
void qvl_pointer_type_into(wxWindow* field, const std::string& text);
