#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "app/qvlGLCanvas.h"
#include "core/qvl_globals.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_gui.h"
#include "tests/widgets/qvl_test_widget.h"

#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include <algorithm>

namespace {

// The mouse states the widget received, moves left out.
std::vector<int> clicks(const qvl_test_widget& widget)
{
    std::vector<int> states;
    std::copy_if(widget.states.begin(), widget.states.end(), std::back_inserter(states),
                 [](int state) { return state != -2; });
    return states;
}

// One widget over the whole editor, on the hit list once two frames are drawn.
qvl_test_widget* widget_over_the_editor()
{
    auto* widget = new qvl_test_widget;
    widget->set_bbox(0, 0, 17, 17);
    qvl_widgetregistry::instance()->bring_to_front(qvl_ptr<qvl_widget>(widget));
    EXPECT_TRUE(qvl_run_frames(2));
    return widget;
}

// The centre of the main canvas on the screen.
wxPoint canvas_centre()
{
    qvlGLCanvas* canvas = the_app()->main_frame()->canvas();
    const wxSize size = canvas->GetClientSize();
    return canvas->ClientToScreen(wxPoint(size.x / 2, size.y / 2));
}

} // namespace

TEST(canvas_input, mouse_buttons_reach_the_widget_under_the_pointer_with_their_states)
{
    qvl_temp_resources resources;
    ASSERT_EQ(qvl_run_app([] {
                  qvl_test_widget* widget = widget_over_the_editor();
                  const wxPoint centre = canvas_centre();
                  wxUIActionSimulator mouse;
                  mouse.MouseMove(centre);
                  qvl_run_events(100);
                  // Runs the action and waits until the expected number of button
                  // states arrived, then a little longer for states that must
                  // not come.
                  const auto act = [&](const std::function<void()>& action, size_t expected) {
                      widget->states.clear();
                      action();
                      qvl_run_events_until([&] { return clicks(*widget).size() >= expected; });
                      qvl_run_events(150);
                      return clicks(*widget);
                  };

                  EXPECT_EQ(act([&] { mouse.MouseClick(wxMOUSE_BTN_LEFT); }, 2), (std::vector<int>{0, 1}));
                  EXPECT_EQ(act([&] { mouse.MouseClick(wxMOUSE_BTN_RIGHT); }, 2), (std::vector<int>{6, 7}));
                  EXPECT_EQ(act([&] { mouse.MouseClick(wxMOUSE_BTN_MIDDLE); }, 2), (std::vector<int>{0, 1}));
                  // A double click: the second press arrives as a double click; dragging
                  // after it and its release are not dispatched.
                  EXPECT_EQ(act([&] {
                                mouse.MouseDown(wxMOUSE_BTN_LEFT);
                                mouse.MouseUp(wxMOUSE_BTN_LEFT);
                                mouse.MouseDown(wxMOUSE_BTN_LEFT);
                                qvl_run_events(50);
                                mouse.MouseMove(centre + wxPoint(30, 20));
                                qvl_run_events(50);
                                mouse.MouseUp(wxMOUSE_BTN_LEFT);
                            },
                                      3),
                            (std::vector<int>{0, 1, 2}));
                  EXPECT_EQ(act([&] { mouse.MouseClick(wxMOUSE_BTN_LEFT); }, 2), (std::vector<int>{0, 1}))
                      << "the next press dispatches normally again";

                  wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
              }),
              0);
}

TEST(canvas_input, a_box_shown_while_a_button_is_held_releases_it_under_the_pointer)
{
    qvl_temp_resources resources;
    ASSERT_EQ(qvl_run_app([] {
                  qvl_test_widget* widget = widget_over_the_editor();
                  qvlGLCanvas* canvas = the_app()->main_frame()->canvas();
                  wxUIActionSimulator mouse;
                  mouse.MouseMove(canvas_centre());
                  qvl_run_events(100);
                  widget->states.clear();
                  mouse.MouseDown(wxMOUSE_BTN_LEFT);
                  qvl_run_events_until([&] { return !clicks(*widget).empty(); });
                  const auto press_seen = std::chrono::steady_clock::now();
                  ASSERT_TRUE(canvas->HasCapture());

                  // A modal box takes the mouse from the canvas (a windowing
                  // library assertion, reported as a failure here, when the
                  // canvas does not handle the loss).
                  qvl_messagebox box(the_app()->main_frame(), "while the button is held");
                  box.CallAfter([&box] { box.EndModal(wxID_OK); });
                  box.ShowModal();
                  qvl_run_events(100);
                  EXPECT_EQ(clicks(*widget), (std::vector<int>{0, 1})) << "the loss releases the button";

                  mouse.MouseUp(wxMOUSE_BTN_LEFT);
                  qvl_run_events(200);
                  EXPECT_EQ(clicks(*widget), (std::vector<int>{0, 1})) << "the late button-up is no second release";
                  qvl_wait_out_double_click(press_seen);
                  widget->states.clear();
                  mouse.MouseClick(wxMOUSE_BTN_LEFT);
                  qvl_run_events_until([&] { return clicks(*widget).size() >= 2; });
                  EXPECT_EQ(clicks(*widget), (std::vector<int>{0, 1})) << "the next click is dispatched as usual";

                  wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
              }),
              0);
}
