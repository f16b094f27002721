#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "app/qvlGLCanvas.h"
#include "app/qvl_dialog_kioskmode.h"
#include "app/qvl_password_protector.h"
#include "app/qvl_settings.h"
#include "mixer/qvl_editor.h"
#include "tests/support/qvl_gui_resources_test.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_expect_password.h"
#include "tests/support/qvl_test_gui.h"
#include "tests/support/qvl_window_pixels.h"

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include <cmath>
#include <cstdlib>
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
        return wxID_OK;
    }

private:
    wxString password_;
};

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
    const double expected[] = {plain[0] * 0.7 + 255 * 0.3, plain[1] * 0.7, plain[2] * 0.7};
    for (int i = 0; i < 3; ++i)
        if (std::abs(shown[i] - expected[i]) > 3)
            return false;
    return true;
}

bool near_plain(const std::array<uint8_t, 3>& plain, const std::array<uint8_t, 3>& shown)
{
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

} // namespace

TEST_F(kiosk_test, go_kiosk_mode_tints_the_canvas_until_the_right_password_ends_it_own_display)
{
    ASSERT_EQ(qvl_run_app([] {
                  ASSERT_TRUE(qvl_run_frames(3));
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
                  wxTEST_DIALOG(the_main_canvas()->ProcessWindowEvent(click);
                                the_main_canvas()->ProcessWindowEvent(release); qvl_run_events(200),
                                expect_end_kiosk_mode("wrong"));
                  EXPECT_TRUE(qvl_editor::instance()->is_kiosk_mode());
                  ASSERT_TRUE(qvl_run_frames(2));
                  EXPECT_TRUE(tinted(plain, canvas_middle())) << pixel_message(plain, canvas_middle());

                  wxTEST_DIALOG(qvl_editor::instance()->run_kiosk_dialog(), expect_end_kiosk_mode("s3cret"));
                  EXPECT_FALSE(qvl_editor::instance()->is_kiosk_mode());
                  EXPECT_TRUE(qvl_run_events_until([&] { return near_plain(plain, canvas_middle()); }))
                      << pixel_message(plain, canvas_middle());
                  wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES),
                                wxExpectModal<qvl_password_protector>("s3cret"));
              }),
              0);
}

TEST_F(kiosk_test, every_child_of_the_root_is_a_show_and_select_asks_for_the_password)
{
    resources.write("kioskmode.xml", "<anything>"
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
    dialog.end_kiosk_mode();
    EXPECT_FALSE(dialog.leave());

    // Not XML; ending inside a UTF-8 sequence; nested deep enough to exhaust
    // the XML parser's stack.
    std::string deep = "<anything>";
    for (int i = 0; i < 100000; ++i)
        deep += "<show>";
    for (const std::string& text : {std::string("not xml"), std::string("<anything></anythin\xf4>\n"), deep}) {
        resources.write("kioskmode.xml", text);
        qvl_dialog_kioskmode empty(nullptr, wxID_ANY, "");
        EXPECT_EQ(empty.show_list()->GetCount(), 0u);
        EXPECT_FALSE(empty.select_show());
    }
}
