#pragma once
// The real X pointer over the running program's main canvas (in the script of
// qvl_run_app), moved and pressed as the operator's hand does it: each step
// waits until the program has seen it. Tests that use it have "pointer" in
// their names, so that they get an X server of their own.
#include <wx/gdicmn.h>

#include <functional>
#include <vector>

class qvl_widget;

// The screen position of a point of the widget's screen rectangle as last
// drawn, at fractions of its width and height from its lower left corner.
wxPoint qvl_screen_point_of(const qvl_widget& widget, float fx = 0.5f, float fy = 0.5f);

// Whether the widget's screen rectangle as last drawn holds the screen point.
bool qvl_widget_covers(const qvl_widget& widget, const wxPoint& at);

// A press and release of the left button there.
void qvl_pointer_click(const wxPoint& at);

// The same for a press whose arrival the condition tells (what the press
// shows): the press counts as seen when it holds, and the release follows.
void qvl_pointer_click_until(const wxPoint& at, const std::function<bool()>& pressed);

// A press at from, a drag in steps to to (until the widget under the pointer
// is the one at to), the release there and two frames more.
void qvl_pointer_drag(const wxPoint& from, const wxPoint& to);

// The same within the widget pressed (a slider's bar): the drag goes on
// until reached holds, held runs while the button is still held there, then
// the release follows.
void qvl_pointer_drag_within(const wxPoint& from, const wxPoint& to, const std::function<bool()>& reached,
                             const std::function<void()>& held);

// A press at from, seen when pressed holds; then the pointer jumps straight
// to each stop in turn, with no step between (a quick hand, or a program
// busy drawing, gives a first move far off the pressed widget), each jump
// seen when arrived holds for its stop; then the release at the last stop.
// False (the failure counted) when a jump was not followed: the drag ends
// there.
bool qvl_pointer_jump_drag(const wxPoint& from, const std::vector<wxPoint>& stops,
                           const std::function<bool()>& pressed,
                           const std::function<bool(const wxPoint&)>& arrived);
