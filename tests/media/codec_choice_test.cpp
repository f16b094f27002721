// Opening a video file when neither file type prefers the external codec:
// the codec dialog asks, the button pressed decides the answer and a ticked
// box keeps it for the file. The live-device dialog cannot be set to "fail".
#include "tests/media/qvl_media_test.h"
#include "tests/support/qvl_dialog_counter.h"
#include "tests/support/qvl_test_videos.h"

#include "video/qvl_dialog_livedevice_settings.h"
#include "video/qvl_ffmpegdialog.h"
#include "video/qvl_ffmpegmedia.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/modalhook.h>
#include <wx/testing.h>

#include <string>

namespace {

const char* const codec_not_implemented_line =
    "Event handler (qvl_ffmpegdialog::OnLoadUncached) not implemented yet\n";

} // namespace

// Sets the codec dialog's box and presses one of its buttons, as the user
// does; tells the title shown.
template <>
class wxExpectModal<qvl_ffmpegdialog> : public wxExpectModalBase<qvl_ffmpegdialog> {
public:
    wxExpectModal(bool press_external, bool remember, wxString& title)
        : press_external_(press_external), remember_(remember), title_(title)
    {
    }

protected:
    int OnInvoked(qvl_ffmpegdialog* dialog) const override
    {
        // Assigns through the reference member, which a const method may do, so the title reaches
        // the test's own variable.
        title_ = dialog->GetTitle();
        // Set before the press, because the press closes the dialog and settles the answer with
        // the box as it then stands.
        dialog->remember_box->SetValue(remember_);
        // Shown so that the IsShown check below means something: a dialog that was never shown
        // would look closed even if the press had done nothing.
        dialog->Show();
        wxButton* button = press_external_ ? dialog->external_button : dialog->internal_button;
        wxCommandEvent press(wxEVT_BUTTON, button->GetId());
        press.SetEventObject(button);
        // Runs the button's handlers before it returns, so the dialog's state can be read on the
        // next line.
        button->ProcessWindowEvent(press);
        // Not modal here, the dialog hides instead of ending a modal loop:
        // it ends with the identifier of the button that closed it.
        return dialog->IsShown() ? wxID_NONE : button->GetId();
    }

private:
    bool press_external_;
    bool remember_;
    // Refers to a variable of the test, which must outlive this expectation.
    wxString& title_;
};

namespace {

class codec_choice : public qvl_media_test {
protected:
    codec_choice()
    {
        settings->set_bool("/media/avi/", "prefer_external", false);
        settings->set_bool("/media/quicktime/", "prefer_external", false);
    }

    wxString stored_choice(const wxString& path)
    {
        wxFileName file(path);
        file.Normalize(wxPATH_NORM_LONG | wxPATH_NORM_ABSOLUTE);
        // The path is made long and absolute first, since the key is built from its text and
        // another spelling would give another key. The default "none" tells a missing entry from
        // the "unknown" that is expected when the box stays unticked.
        return settings->get_string("/media/mediafilesettings/" + qvl_settings::make_key(file.GetFullPath()),
                                    "internal_externalcodec", "none");
    }
};

struct codec_choice_case {
    bool press_external;
    bool remember;
    // The answer expected from probe_file: true when the external button was pressed, whether or
    // not the box was ticked.
    bool played_as_video;
    const char* stored;
    bool prints;
};

} // namespace

TEST_F(codec_choice, the_button_pressed_decides_and_a_ticked_box_keeps_the_choice_for_the_file)
{
    // All four pairs of button and box. The answer follows the button alone; what is stored names
    // the button only when the box was ticked, and is "unknown" otherwise.
    const codec_choice_case cases[] = {
        {true, true, true, "external", true},
        {false, true, false, "internal", false},
        {true, false, true, "unknown", true},
        {false, false, false, "unknown", false},
    };
    int n = 0;
    for (const codec_choice_case& c : cases) {
        SCOPED_TRACE("external " + std::to_string(c.press_external) + ", remember " + std::to_string(c.remember));
        // Each case has a file of its own: a choice kept for a shared file would answer the next
        // case without a dialog.
        const wxString path = media_path("choice" + std::to_string(n++) + ".mp4");
        wxFileName::Mkdir(wxFileName(path).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        ASSERT_TRUE(qvl_make_indexed_video(path.utf8_string(), {"-c:v", "libx264", "-pix_fmt", "yuv420p"}, false));
        wxString title;
        testing::internal::CaptureStdout();
        bool external = false;
        // The macro runs the assignment with the expectation in place and fails the test if the
        // codec dialog does not come up.
        wxTEST_DIALOG(external = qvl_ffmpegmedia::probe_file(path),
                      wxExpectModal<qvl_ffmpegdialog>(c.press_external, c.remember, title));
        // No ASSERT may come between the start of the capture and this line, as its early return
        // would leave stdout captured for later tests.
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(external, c.played_as_video);
        EXPECT_EQ(stored_choice(path), c.stored);
        EXPECT_EQ(title, wxFileName(path).GetFullName());
        // The decoder prints the file's length first.
        EXPECT_EQ(printed.find(codec_not_implemented_line) != std::string::npos, c.prints) << printed;
    }
}

TEST_F(codec_choice, a_stored_choice_is_not_asked_again)
{
    const wxString path = media_path("stored.mp4");
    wxFileName::Mkdir(wxFileName(path).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    ASSERT_TRUE(qvl_make_indexed_video(path.utf8_string(), {"-c:v", "libx264", "-pix_fmt", "yuv420p"}, false));
    wxString title;
    wxTEST_DIALOG(EXPECT_FALSE(qvl_ffmpegmedia::probe_file(path)), wxExpectModal<qvl_ffmpegdialog>(false, true, title));
    // Created after the first probe, so the dialog that stored the choice is not counted and any
    // count above 0 comes from the second probe.
    qvl_dialog_counter asked;
    EXPECT_FALSE(qvl_ffmpegmedia::probe_file(path));
    EXPECT_EQ(asked.count, 0);
    EXPECT_EQ(stored_choice(path), "internal");
}

TEST_F(codec_choice, choosing_fail_for_a_live_device_shows_do_not_open)
{
    const char* const choices[] = {"open", "do not open", "fail"};
    // Pairs with choices by index: the first two stay as picked, while "fail" falls back to "do
    // not open".
    const char* const shown[] = {"open", "do not open", "do not open"};
    qvl_dialog_livedevice_settings dialog(nullptr, wxID_ANY, "Live Devices");
    for (size_t i = 0; i < std::size(choices); ++i) {
        SCOPED_TRACE(choices[i]);
        dialog.state_choice->SetStringSelection(choices[i]);
        // SetStringSelection sends no event of its own, so the test builds the one a user's pick
        // would send, with the selected index in it, for the dialog's handler to react to.
        wxCommandEvent pick(wxEVT_CHOICE, dialog.state_choice->GetId());
        pick.SetEventObject(dialog.state_choice);
        pick.SetInt(dialog.state_choice->GetSelection());
        dialog.state_choice->ProcessWindowEvent(pick);
        EXPECT_EQ(dialog.state_choice->GetStringSelection(), shown[i]);
    }
}
