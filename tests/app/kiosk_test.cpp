/*
 * These tests run the kiosk mode, in which a red cover lies over the main canvas and a password
 * ends it. Two of them start the whole application and work inside the function handed to
 * qvl_run_app: they send menu and mouse events straight to the windows, let events and frames run,
 * then read pixels, the editor's flag or a slider's value. The third builds the kiosk dialog alone
 * from lists written to the settings folder. Modal dialogs are answered by expectations, which
 * have to be in place before the action that opens the dialog.
 */
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "app/qvlGLCanvas.h"
#include "app/qvl_dialog_kioskmode.h"
#include "app/qvl_password_protector.h"
#include "core/qvl_animvalue.h"
#include "core/qvl_globals.h"
#include "core/qvl_settings.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_expect_password.h"
#include "tests/support/qvl_gui_resources_test.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_test_gui.h"
#include "tests/support/qvl_window_pixels.h"
#include "widgets/qvl_hitlist.h"
#include "widgets/qvl_textbutton.h"

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <string>

namespace {

// Answers the kiosk dialog: types the password and presses "End Kiosk Mode".
class expect_end_kiosk_mode : public wxExpectModalBase<qvl_dialog_kioskmode> {
public:
    explicit expect_end_kiosk_mode(const wxString& password) : password_(password) {}

protected:
    int OnInvoked(qvl_dialog_kioskmode* dialog) const override
    {
        dialog->password_field()->SetValue(password_);
        dialog->end_kiosk_mode();
        // The result is wxID_OK for a wrong password as well as the right one, so the tests read
        // the outcome from the editor's kiosk mode.
        return wxID_OK;
    }

private:
    wxString password_;
};

// Closes the kiosk dialog without touching it.
class expect_kiosk_dialog_closed : public wxExpectModalBase<qvl_dialog_kioskmode> {
protected:
    int OnInvoked(qvl_dialog_kioskmode*) const override { return wxID_CANCEL; }
};

// Has to equal the id that the main frame handles, or the menu event sent with it starts nothing.
const int id_go_kiosk_mode = 6054;

// The pixel in the middle of the main canvas.
std::array<uint8_t, 3> canvas_middle()
{
    qvlGLCanvas* canvas = the_main_canvas();
    const wxSize size = canvas->GetClientSize();
    return window_pixel(canvas, size.x / 2, size.y / 2);
}

// Whether the pixel shows the plain one under the kiosk cover's red tint.
bool tinted(const std::array<uint8_t, 3>& plain, const std::array<uint8_t, 3>& shown)
{
    // The cover mixes 30 % pure red into the picture: a plain (100, 100, 100) should show as
    // (146.5, 70, 70). Each channel may be off by 3, so 144 to 149 pass for red.
    const double expected[] = {plain[0] * 0.7 + 255 * 0.3, plain[1] * 0.7, plain[2] * 0.7};
    for (int i = 0; i < 3; ++i)
        if (std::abs(shown[i] - expected[i]) > 3)
            return false;
    return true;
}

bool near_plain(const std::array<uint8_t, 3>& plain, const std::array<uint8_t, 3>& shown)
{
    // The bytes are widened to int before the subtraction, so a darker pixel gives a negative
    // difference and not a wrapped one. A plain 100 accepts 98 to 102.
    for (int i = 0; i < 3; ++i)
        if (std::abs(shown[i] - plain[i]) > 2)
            return false;
    return true;
}

::testing::Message pixel_message(const std::array<uint8_t, 3>& plain, const std::array<uint8_t, 3>& shown)
{
    return ::testing::Message() << "plain " << int(plain[0]) << " " << int(plain[1]) << " " << int(plain[2])
                                << ", shown " << int(shown[0]) << " " << int(shown[1]) << " " << int(shown[2]);
}

class kiosk_test : public qvl_gui_resources_test {};

// A mouse event of the main canvas at (x, y), y counted from the top.
void send_canvas_mouse(wxEventType type, int x, int y, bool left_held)
{
    wxMouseEvent event(type);
    event.SetPosition(wxPoint(x, y));
    // The button state has to be set by hand, as no real button is held; it is what makes a motion
    // event part of a drag.
    event.SetLeftDown(left_held);
    event.SetEventObject(the_main_canvas());
    the_main_canvas()->ProcessWindowEvent(event);
}

// A click on the slider, then a press at 80 % of its bar dragged to 20 % and
// released there, as the operator makes them.
void click_then_drag_across(const qvl_widget& slider)
{
    const qvl_floatrect rect = slider.get_screen_rect();
    // Widget rectangles count y from the bottom, mouse events from the top. In a canvas 600 high,
    // a slider from 100 to 120 has its middle at 110 and is pressed at 490.
    const int y = static_cast<int>(canvas_height) - static_cast<int>((rect.y1 + rect.y2) / 2);
    // A bar from 100 to 200 gives 150 for the click, 180 for the start of the drag and 120 for its
    // end.
    const auto at = [&rect](float fraction) { return static_cast<int>(rect.x1 + fraction * (rect.x2 - rect.x1)); };
    send_canvas_mouse(wxEVT_LEFT_DOWN, at(0.5f), y, true);
    send_canvas_mouse(wxEVT_LEFT_UP, at(0.5f), y, false);
    // Lets the click take full effect before the drag begins.
    qvl_run_events(100);
    send_canvas_mouse(wxEVT_LEFT_DOWN, at(0.8f), y, true);
    send_canvas_mouse(wxEVT_MOTION, at(0.2f), y, true);
    send_canvas_mouse(wxEVT_LEFT_UP, at(0.2f), y, false);
    qvl_run_events(100);
}

// The Opacity slider of the active layer's panel in the layer manager, once
// the demo show plays, the panel has been drawn and the layer has faded in.
qvl_ptr<qvl_widget> drawn_opacity_slider()
{
    qvl_ptr<qvl_widget> slider;
    qvl_run_events_until(
        [&slider] {
            // Looked up anew on each poll, because the manager, track and layer may not exist
            // until the show is loaded. If no slider turns up in time the result is null, so the
            // caller has to check it.
            const qvl_trackmanager* tracks = qvl_trackmanager::instance();
            const qvl_ptr<qvl_track> track = tracks ? tracks->active_track() : qvl_ptr<qvl_track>();
            const qvl_ptr<qvl_layer> layer = track ? track->active_layer() : qvl_ptr<qvl_layer>();
            slider = layer ? layer->find_child("Opacity") : qvl_ptr<qvl_widget>();
            // Drawn, and the layer's fade-in, which moves the slider, over.
            return slider && slider->get_screen_rect().x2 - slider->get_screen_rect().x1 > 20 &&
                   slider->get_animation().type() == 0;
        },
        60000);
    return slider;
}

// Lets the next frames draw (the kiosk label among them).
void draw_frames(int frames)
{
    const int64_t first = frame_counter;
    qvl_run_events_until([&] { return frame_counter >= first + frames; });
}

} // namespace

TEST_F(kiosk_test, go_kiosk_mode_tints_the_canvas_until_the_right_password_ends_it_own_display)
{
    ASSERT_EQ(qvl_run_app([] {
                  ASSERT_TRUE(qvl_run_frames(3));
                  // The reference for all later comparisons, so it has to be read after frames
                  // were drawn and before the cover appears.
                  const auto plain = canvas_middle();
                  wxCommandEvent go(wxEVT_MENU, id_go_kiosk_mode);
                  the_main_frame()->ProcessWindowEvent(go);
                  EXPECT_TRUE(qvl_run_events_until([&] { return tinted(plain, canvas_middle()); }))
                      << pixel_message(plain, canvas_middle());

                  ASSERT_TRUE(qvl_password_protector::store("s3cret"));
                  // A click on the label opens the kiosk dialog.
                  wxMouseEvent click(wxEVT_LEFT_DOWN);
                  click.SetPosition(wxPoint(20, 20));
                  click.SetEventObject(the_main_canvas());
                  wxMouseEvent release(wxEVT_LEFT_UP);
                  release.SetPosition(wxPoint(20, 20));
                  release.SetEventObject(the_main_canvas());
                  // Press, release and the event run all stand inside the macro, so the dialog is
                  // answered even if it opens only while the events are handled. The macro fails
                  // the test if no dialog appears.
                  wxTEST_DIALOG(the_main_canvas()->ProcessWindowEvent(click);
                                the_main_canvas()->ProcessWindowEvent(release); qvl_run_events(200),
                                expect_end_kiosk_mode("wrong"));
                  EXPECT_TRUE(qvl_editor::instance()->is_kiosk_mode());
                  // New frames have to be drawn first, or the pixel could still be that of the
                  // picture from before the wrong password.
                  ASSERT_TRUE(qvl_run_frames(2));
                  EXPECT_TRUE(tinted(plain, canvas_middle())) << pixel_message(plain, canvas_middle());

                  wxTEST_DIALOG(qvl_editor::instance()->run_kiosk_dialog(), expect_end_kiosk_mode("s3cret"));
                  EXPECT_FALSE(qvl_editor::instance()->is_kiosk_mode());
                  EXPECT_TRUE(qvl_run_events_until([&] { return near_plain(plain, canvas_middle()); }))
                      << pixel_message(plain, canvas_middle());
                  // The expectations are used up in order: first the question whether to quit,
                  // then the password, which is asked for because one was stored above.
                  wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES),
                                wxExpectModal<qvl_password_protector>("s3cret"));
              }),
              0);
}

TEST_F(kiosk_test, every_child_of_the_root_is_a_show_and_select_asks_for_the_password)
{
    // Neither the root's name nor those of its children matter, only the attributes. An entry
    // without a title still takes its row, as an empty string, so list rows and entries keep the
    // same index.
    resources.write_settings("kioskmode.xml",
                             "<anything>"
                             "<show EntryTitle=\"One\" EntryCommand=\"midi 1 2\" EntryDescription=\"first\"/>"
                             "<other EntryCommand=\"x\" EntryDescription=\"untitled\"/>"
                             "<third EntryTitle=\"Three\"/>"
                             "</anything>");
    qvl_use<qvl_settings> settings;
    {
        qvl_dialog_kioskmode dialog(nullptr, wxID_ANY, "");
        EXPECT_EQ(dialog.GetTitle(), "Kiosk Mode");
        ASSERT_EQ(dialog.show_list()->GetCount(), 3u);
        EXPECT_EQ(dialog.show_list()->GetString(0), "One");
        EXPECT_EQ(dialog.show_list()->GetString(1), "");
        EXPECT_EQ(dialog.show_list()->GetString(2), "Three");
        EXPECT_EQ(dialog.show_list()->GetSelection(), 0);
        EXPECT_EQ(dialog.entries()[1].description, "untitled");
        EXPECT_EQ(dialog.entries()[2].command, "");
        // A hook without expectations fails the test on any modal dialog: with no password stored,
        // selecting a show must not ask for one. The block ends its life before the dialogs
        // expected further down.
        wxTestingModalHook no_dialog(__FILE__, __LINE__, "no password file");
        EXPECT_TRUE(dialog.select_show());
        dialog.end_kiosk_mode();
        EXPECT_TRUE(dialog.leave()) << "no password file: an empty field leaves";
        no_dialog.CheckUnmetExpectations();
    }
    ASSERT_TRUE(qvl_password_protector::store("s3cret"));
    qvl_dialog_kioskmode dialog(nullptr, wxID_ANY, "");
    wxTEST_DIALOG(EXPECT_FALSE(dialog.select_show()), wxExpectModal<qvl_password_protector>("wrong"));
    wxTEST_DIALOG(EXPECT_TRUE(dialog.select_show()), wxExpectModal<qvl_password_protector>("s3cret"));
    // The password field was left empty, which no longer matches now that a password is stored, so
    // the dialog may not be left.
    dialog.end_kiosk_mode();
    EXPECT_FALSE(dialog.leave());

    // Not XML; ending inside a UTF-8 sequence; nested deep enough to exhaust
    // the XML parser's stack.
    std::string deep = "<anything>";
    for (int i = 0; i < 100000; ++i)
        deep += "<show>";
    // The byte f4 starts a four-byte UTF-8 sequence, but an ordinary character follows it.
    for (const std::string& text : {std::string("not xml"), std::string("<anything></anythin\xf4>\n"), deep}) {
        resources.write_settings("kioskmode.xml", text);
        qvl_dialog_kioskmode empty(nullptr, wxID_ANY, "");
        EXPECT_EQ(empty.show_list()->GetCount(), 0u);
        // A password is stored but no expectation answers a dialog here, so an empty list has to
        // be turned down before the password is asked for.
        EXPECT_FALSE(empty.select_show());
    }

    // One show more than the list holds: the file is refused whole, by name
    // in the log.
    std::string crowded = "<anything>";
    // The <= writes one show too many, 101 for the limit of 100 named in the message.
    for (int64_t show = 0; show <= qvl_dialog_kioskmode::most_shows; ++show)
        crowded += "<show EntryTitle=\"s\"/>";
    resources.write_settings("kioskmode.xml", crowded + "</anything>");
    // The log has to be recorded before the dialog is built, as the constructor reads the list.
    // The flush afterwards brings out messages that wxLog still holds back.
    qvl_recorded_log log;
    qvl_dialog_kioskmode refused(nullptr, wxID_ANY, "");
    wxLog::FlushActive();
    EXPECT_EQ(refused.show_list()->GetCount(), 0u);
    EXPECT_EQ(log.texts(), std::vector<std::string>{"The kiosk mode list " + resources.settings_folder() +
                                                    "/kioskmode.xml was not read: it holds more than 100 shows"});
}

// The red cover takes every press while the flag is set: the operator's
// gestures that move a slider without it change nothing under it, and each
// release on the cover opens the kiosk dialog.
TEST(kiosk_cover, a_press_on_a_slider_under_the_cover_changes_nothing)
{
    // The run without kiosk mode is the control: it proves that these gestures do move the slider.
    // Without it the kiosk run would also pass if the clicks simply missed.
    for (const bool kiosk : {false, true}) {
        SCOPED_TRACE(kiosk ? "kiosk mode" : "editing");
        qvl_temp_resources resources;
        resources.copy_shipped();
        ASSERT_EQ(qvl_run_app([kiosk] {
                      const qvl_ptr<qvl_widget> slider = drawn_opacity_slider();
                      ASSERT_TRUE(slider);
                      const float before = slider->get_value();
                      if (!kiosk) {
                          click_then_drag_across(*slider);
                          EXPECT_NEAR(slider->get_value(), 0.2f, 0.05f) << "the gestures move the slider";
                      } else {
                          wxCommandEvent go(wxEVT_MENU, id_go_kiosk_mode);
                          the_main_frame()->ProcessWindowEvent(go);
                          // The cover has to be drawn before the hit test can find it.
                          draw_frames(2);
                          const qvl_floatrect rect = slider->get_screen_rect();
                          // The hit test takes y from the bottom like the rectangle, so it is not
                          // flipped here as it is for mouse events. The nearest widget comes first
                          // in the list.
                          const std::deque<int> hits = hit_test((rect.x1 + rect.x2) / 2, (rect.y1 + rect.y2) / 2);
                          ASSERT_FALSE(hits.empty());
                          EXPECT_EQ(hits.front(), static_cast<int>(qvl_editor::instance()->kiosk_label()->get_id()))
                              << "the cover lies nearest";
                          // Two dialogs are expected because the gestures hold two releases, one
                          // ending the click and one ending the drag.
                          wxTEST_DIALOG(click_then_drag_across(*slider), expect_kiosk_dialog_closed(),
                                        expect_kiosk_dialog_closed());
                          EXPECT_EQ(slider->get_value(), before);
                          EXPECT_TRUE(qvl_editor::instance()->is_kiosk_mode());
                      }
                      // This test stores no password, so quitting brings only the question and no
                      // password dialog after it.
                      wxTEST_DIALOG(the_app()->main_frame()->shut_down(),
                                    wxExpectModal<qvl_messagebox>(wxID_YES));
                  }),
                  0);
    }
}
