#include "tests/support/qvl_real_pointer.h"

#include "app/qvlApp.h"
#include "app/qvlGLCanvas.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_test_gui.h"
#include "widgets/qvl_widget.h"
#include "widgets/qvl_widgetregistry.h"

#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>

namespace {

// Steps of a drag between its press and its release.
constexpr int drag_steps = 6;

// When the program last saw a press.
std::chrono::steady_clock::time_point last_press_seen;

// Moves the pointer there and lets the program see it.
void pointer_to(wxUIActionSimulator& pointer, const wxPoint& at)
{
    pointer.MouseMove(at);
    qvl_run_events(60);
}

bool mouse_held()
{
    return static_cast<bool>(qvl_widgetregistry::instance()->captured());
}

// Presses the left button there.
void press_at(wxUIActionSimulator& pointer, const wxPoint& at)
{
    pointer_to(pointer, at);
    qvl_wait_out_double_click(last_press_seen);
    pointer.MouseDown();
}

// Waits until a widget holds the mouse after a press.
void wait_for_the_press()
{
    ASSERT_TRUE(qvl_run_events_until(mouse_held)) << "the press arrives";
    last_press_seen = std::chrono::steady_clock::now();
}

int sign(int value)
{
    return (value > 0) - (value < 0);
}

// Lets the button go and waits until the release is handled and two more
// frames are drawn.
void release_button(wxUIActionSimulator& pointer)
{
    pointer.MouseUp();
    ASSERT_TRUE(qvl_run_events_until([] { return !mouse_held(); })) << "the release arrives";
    ASSERT_TRUE(qvl_run_frames(2));
}

// Whether the widget under the dragged pointer is the one at the screen point.
bool hovering_over(const wxPoint& at)
{
    const qvl_ptr<qvl_widget>& hover = qvl_widgetregistry::instance()->hover();
    return hover && qvl_widget_covers(*hover, at);
}

} // namespace

bool qvl_widget_covers(const qvl_widget& widget, const wxPoint& at)
{
    qvlGLCanvas* canvas = the_main_canvas();
    const wxPoint in_window = canvas->ScreenToClient(at);
    const float x = static_cast<float>(in_window.x);
    const float y = static_cast<float>(canvas->GetClientSize().y - in_window.y);
    const qvl_floatrect rect = widget.get_screen_rect();
    return x >= std::min(rect.x1, rect.x2) && x <= std::max(rect.x1, rect.x2) && y >= std::min(rect.y1, rect.y2) &&
           y <= std::max(rect.y1, rect.y2);
}

namespace {

// A press at from, a drag in steps to to until reached holds, held while
// the button is still down, and the release.
void drag(const wxPoint& from, const wxPoint& to, const std::function<bool()>& reached,
          const std::function<void()>& held)
{
    wxUIActionSimulator pointer;
    press_at(pointer, from);
    // A hand's first move is a pixel; the pressed widget holds the mouse.
    const wxPoint towards = to - from;
    pointer_to(pointer, from + wxPoint(sign(towards.x), sign(towards.y)));
    wait_for_the_press();
    for (int i = 1; i <= drag_steps; ++i)
        pointer_to(pointer, from + (to - from) * i / drag_steps);
    EXPECT_TRUE(qvl_run_events_until(reached)) << "the drag reaches its target";
    if (held)
        held();
    release_button(pointer);
}

} // namespace

wxPoint qvl_screen_point_of(const qvl_widget& widget, float fx, float fy)
{
    const qvl_floatrect rect = widget.get_screen_rect();
    qvlGLCanvas* canvas = the_main_canvas();
    const int x = static_cast<int>(rect.x1 + fx * (rect.x2 - rect.x1));
    const int y = canvas->GetClientSize().y - static_cast<int>(rect.y1 + fy * (rect.y2 - rect.y1));
    return canvas->ClientToScreen(wxPoint(x, y));
}

void qvl_pointer_click(const wxPoint& at)
{
    wxUIActionSimulator pointer;
    press_at(pointer, at);
    wait_for_the_press();
    release_button(pointer);
}

void qvl_pointer_click_until(const wxPoint& at, const std::function<bool()>& pressed)
{
    wxUIActionSimulator pointer;
    press_at(pointer, at);
    EXPECT_TRUE(qvl_run_events_until(pressed)) << "the press arrives";
    last_press_seen = std::chrono::steady_clock::now();
    release_button(pointer);
}

void qvl_pointer_drag(const wxPoint& from, const wxPoint& to)
{
    drag(from, to, [&to] { return hovering_over(to); }, {});
}

void qvl_pointer_drag_within(const wxPoint& from, const wxPoint& to, const std::function<bool()>& reached,
                             const std::function<void()>& held)
{
    drag(from, to, reached, held);
}

bool qvl_pointer_jump_drag(const wxPoint& from, const std::vector<wxPoint>& stops,
                           const std::function<bool()>& pressed,
                           const std::function<bool(const wxPoint&)>& arrived)
{
    wxUIActionSimulator pointer;
    press_at(pointer, from);
    EXPECT_TRUE(qvl_run_events_until(pressed)) << "the press arrives";
    last_press_seen = std::chrono::steady_clock::now();
    bool followed = true;
    for (const wxPoint& stop : stops) {
        pointer.MouseMove(stop);
        followed = qvl_run_events_until([&] { return arrived(stop); });
        EXPECT_TRUE(followed) << "the drag follows a jump to " << stop.x << ", " << stop.y;
        if (!followed)
            break;
    }
    release_button(pointer);
    return followed;
}
