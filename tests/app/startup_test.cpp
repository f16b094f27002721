#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_private_display.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_gui.h"
#include "tests/support/qvl_test_files.h"

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/splash.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <string>

namespace {

wxSplashScreen* open_splash()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* splash = wxDynamicCast(window, wxSplashScreen))
            return splash;
    return nullptr;
}

// Answers a box as an operator who takes their time: once no splash is left,
// Return on the box with the real keyboard. The first box is noted.
class operator_at_the_box : public wxModalDialogHook {
public:
    int Enter(wxDialog* dialog) override
    {
        if (boxes++ == 0) {
            auto* box = wxDynamicCast(dialog, wxMessageDialog);
            first_text = box ? box->GetMessage().utf8_string() : "";
            first_with_splash = open_splash() != nullptr;
        }
        answer_.Bind(wxEVT_TIMER, [this, dialog](wxTimerEvent&) { answer(dialog); });
        answer_.StartOnce(500);
        return wxID_NONE; // the box shows for real
    }
    void Exit(wxDialog*) override {}

    int boxes = 0;
    std::string first_text;
    bool first_with_splash = false;
    bool splash_closed_under_the_box = false;

private:
    void answer(wxDialog* dialog)
    {
        // The box's own loop runs the splash's timer: the splash closes
        // under the box.
        for (int waited = 0; waited < 1000 && open_splash(); ++waited) {
            wxYield();
            wxMilliSleep(10);
        }
        if (first_with_splash && boxes == 1)
            splash_closed_under_the_box = open_splash() == nullptr;
        wxUIActionSimulator hand;
        hand.MouseMove(dialog->GetScreenRect().GetLeftTop() + wxPoint(20, 20));
        hand.Char(WXK_RETURN);
    }

    wxTimer answer_;
};

// The program's own application with the windowing library's own log
// target (the tests' runner sends the log to stderr instead), so that errors
// show their boxes.
class app_with_boxes : public qvlApp {
public:
    bool OnInit() override
    {
        hook_.Register();
        qvlApp::OnInit();
        EXPECT_TRUE(hook_.first_with_splash) << "the first box came while the splash was up";
        EXPECT_NE(hook_.first_text.find("could not be read"), std::string::npos) << hook_.first_text;
        EXPECT_TRUE(hook_.splash_closed_under_the_box) << "the splash went away under the box";
        CallAfter([] {
            wxTEST_DIALOG(the_main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
        });
        return true;
    }

    int OnExit() override
    {
        hook_.Unregister();
        return qvlApp::OnExit();
    }

private:
    // Answers every box of the run: the start-up's, and those of the
    // resources this test leaves out.
    operator_at_the_box hook_;
};

} // namespace

TEST(startup, own_display_a_box_shown_while_the_splash_goes_away_does_not_stop_the_start)
{
    qvl_temp_resources resources;
    resources.write("splash.bmp", shipped_resource("splash.bmp"));
    resources.write("skin/default.bmp", shipped_resource("skin/default.bmp"));
    resources.write_settings("config.xml", "<QuorvelleConfiguration20><Configuration0><windows");
    qvl_own_display_if_asked();
    ASSERT_EQ(qvl_run_in_child([] {
                  wxApp::SetInstance(new app_with_boxes);
                  static char name[] = "quorvelle";
                  char* argv[] = {name, nullptr};
                  int argc = 1;
                  EXPECT_EQ(wxEntry(argc, argv), 0);
              }),
              0);
    EXPECT_NE(resources.read_settings("config.xml").find("runcount=\"1\""), std::string::npos)
        << "the program started and shut down";
    EXPECT_NE(resources.read_settings("config.xml.bad").find("<windows"), std::string::npos)
        << "the unreadable file was kept";
}
