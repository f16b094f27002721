/*
 * Starts the whole application for each case and checks services that other code asks it for: the
 * window title, the render size, the capture menu and the window limits. Each run works in a
 * temporary resources folder, so files written there before the start act as its configuration.
 * The checks run inside the application, and each body ends by shutting it down and answering the
 * question this raises; the run must then return 0.
 */
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "app/qvlGLCanvas.h"
#include "app/qvlSlaveframe.h"
#include "core/qvl_globals.h"
#include "core/qvl_setting_ranges.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_gui.h"

#include "tests/support/qvl_test_files.h"

#include <gtest/gtest.h>
#include <wx/menu.h>

namespace {

void shut_down_confirmed()
{
    // Answers Yes to the box. The macro fails the test when no such box appears, so each use also
    // checks that shutting down asks first.
    wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
}

} // namespace

TEST(app_services, title_follows_branding_and_document_name)
{
    // The branding text has to match exactly: with a line break after the word the ordinary title
    // stays.
    const struct {
        const char* branding; // nullptr: no branding.txt
        const char* title;
    } cases[] = {
        {nullptr, "Quorvelle Beta Version 4.4.8  Build 2008  "},
        {"solvane\n", "Quorvelle Beta Version 4.4.8  Build 2008  "},
        {"solvane", "Glint:Operator by Quorvelle v4.4.8 Build 2008  "},
    };
    for (const auto& c : cases) {
        // A new folder per case, so that no branding file is left over from the case before.
        qvl_temp_resources resources;
        if (c.branding)
            resources.write_settings("branding.txt", c.branding);
        const std::string expected = c.title;
        ASSERT_EQ(qvl_run_app([expected] {
                      qvlFrame* frame = the_app()->main_frame();
                      EXPECT_EQ(frame->GetTitle().ToStdString(), expected);
                      the_app()->set_document_name("show.qvs");
                      EXPECT_EQ(frame->GetTitle().ToStdString(), expected + "show.qvs");
                      the_app()->show_saved_state(false);
                      EXPECT_EQ(frame->GetTitle().ToStdString(), expected + "show.qvs*");
                      // The show is marked unsaved: leave it so.
                      wxTEST_DIALOG(frame->shut_down(), wxExpectModal<qvl_messagebox>(wxID_NO));
                  }),
                  0)
            << (c.branding ? c.branding : "no branding");
    }
}

TEST(app_services, render_size_comes_from_the_output_window_or_the_settings)
{
    qvl_temp_resources resources;
    ASSERT_EQ(qvl_run_app([] {
                  qvlApp* app = the_app();
                  int width = 0;
                  int height = 0;
                  app->get_render_size(width, height);
                  EXPECT_EQ(wxSize(width, height), wxSize(320, 240));
                  double u = 0;
                  double v = 0;
                  app->render_texcoord_max(u, v);
                  // 320 / 512 and 240 / 256: each side over the next power of two. At 1024 x 768
                  // below, this gives 1024 / 1024 and 768 / 1024.
                  EXPECT_DOUBLE_EQ(u, 0.625);
                  EXPECT_DOUBLE_EQ(v, 0.9375);

                  app->output_frame()->SetClientSize(1024, 768);
                  // The new size may arrive only with later window events, so it is polled. The
                  // last poll leaves its result in width and height for the check that follows.
                  qvl_run_events_until([&] {
                      app->get_render_size(width, height);
                      return wxSize(width, height) == wxSize(1024, 768);
                  });
                  EXPECT_EQ(wxSize(width, height), wxSize(1024, 768));
                  app->render_texcoord_max(u, v);
                  EXPECT_DOUBLE_EQ(u, 1.0);
                  EXPECT_DOUBLE_EQ(v, 0.75);

                  // Hidden: the stored size, which is the size the window
                  // was left with.
                  app->show_output_window(false);
                  app->get_render_size(width, height);
                  EXPECT_EQ(wxSize(width, height), wxSize(1024, 768));
                  {
                      qvl_use<qvl_settings> settings;
                      settings->set_int("/windows/out/", "sizeX", 640);
                      settings->set_int("/windows/out/", "sizeY", 480);
                  }
                  app->get_render_size(width, height);
                  EXPECT_EQ(wxSize(width, height), wxSize(640, 480));
                  shut_down_confirmed();
              }),
              0);

    // Written between the two runs, for the second start to read. The switch selects a separate
    // render size, and both sides, 0 and -5, lie outside their range.
    resources.write_settings("config.xml",
                             qvl_settings_document("<windows><out use_different_rendersize=\"1\" rendersizeX=\"0\" "
                                         "rendersizeY=\"-5\"/></windows>"));
    ASSERT_EQ(qvl_run_app([] {
                  int width = 0;
                  int height = 0;
                  the_app()->get_render_size(width, height);
                  EXPECT_EQ(wxSize(width, height),
                            wxSize(qvl_ranges::render_width.fallback, qvl_ranges::render_height.fallback))
                      << "sides beyond their range are read as the defaults";
                  shut_down_confirmed();
              }),
              0);
}

TEST(app_services, capture_menu_and_main_window_limits)
{
    qvl_temp_resources resources;
    ASSERT_EQ(qvl_run_app([] {
                  qvlApp* app = the_app();
                  EXPECT_TRUE(app->record_before_keystone());
                  EXPECT_TRUE(app->fixed_frame_times_off());
                  EXPECT_FALSE(app->capture_menu()->FindItem(6033)->IsEnabled());

                  // A main window made smaller springs back to 900 x 600 client pixels.
                  qvlFrame* frame = app->main_frame();
                  // Both sides are below the minimum, so each has to grow.
                  frame->SetClientSize(500, 400);
                  // The canvas globals and the frame can reach their size at different moments, so
                  // the wait covers all four values; the single checks after it show which one
                  // fell short.
                  EXPECT_TRUE(qvl_run_events_until([frame] {
                      return canvas_width >= 900 && canvas_height >= 600 && frame->GetClientSize().x >= 900 &&
                             frame->GetClientSize().y >= 600;
                  }));
                  EXPECT_GE(canvas_width, 900);
                  EXPECT_GE(canvas_height, 600);
                  EXPECT_GE(frame->GetClientSize().x, 900);
                  EXPECT_GE(frame->GetClientSize().y, 600);

                  // The output window cannot be closed by the user.
                  wxTEST_DIALOG(app->output_frame()->Close(), wxExpectModal<qvl_messagebox>(wxID_YES));
                  // Closing can take effect later than the call, so pending events run before the
                  // window is looked at.
                  qvl_run_events(50);
                  ASSERT_NE(app->output_frame(), nullptr);
                  EXPECT_TRUE(app->output_frame()->IsShown());
                  shut_down_confirmed();
              }),
              0);
}
