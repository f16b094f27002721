#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "app/qvlGLCanvas.h"
#include "app/qvlGLSlaveCanvas.h"
#include "app/qvlSlaveframe.h"
#include "app/qvl_logwindow.h"
#include "app/qvl_objectgraph.h"
#include "core/qvl_drawing_pause.h"
#include "core/qvl_glcontext_guard.h"
#include "core/qvl_glcontext_guard.h"
#include "core/qvl_globals.h"
#include "core/qvl_globals.h"
#include "core/qvl_log.h"
#include "core/qvl_log.h"
#include "media/qvl_effectsmanager.h"
#include "mixer/qvl_patch.h"
#include "mixer/qvl_render.h"
#include "mixer/qvl_set.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_dialog_counter.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_files.h"
#include "tests/support/qvl_test_gui.h"
#include "tests/support/qvl_window_pixels.h"
#include "video/qvl_audiomanager.h"
#include "widgets/qvl_widgetregistry.h"

#include <gtest/gtest.h>
#include <tinyxml.h>


#include <chrono>
#include <csignal>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Shuts the running program down, answering the question with Yes.
void shut_down_confirmed()
{
    wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
}

// The attribute of Configuration0 > path in the saved settings.
std::string saved_setting(const qvl_temp_resources& resources, std::vector<const char*> path,
                          const char* key)
{
    TiXmlDocument document;
    if (!document.LoadFile(resources.config_file()))
        return "<no file>";
    TiXmlElement* element = document.FirstChildElement("QuorvelleConfiguration20");
    element = element ? element->FirstChildElement("Configuration0") : nullptr;
    for (const char* name : path)
        element = element ? element->FirstChildElement(name) : nullptr;
    const char* value = element ? element->Attribute(key) : nullptr;
    return value ? value : "<missing>";
}

// The shortest timer interval between two frames, as a share of the
// configured one: the frame timer catches up with late frames by at most a
// tenth of the interval, counted in whole milliseconds.
constexpr double shortest_frame_interval_share = 0.85;

// The modal dialogs shown while a program ends.
qvl_dialog_counter* boxes_after_the_signal = nullptr;

// The patches of a set file; -1 when it cannot be read.
int patches_of_set(const std::string& file)
{
    TiXmlDocument document;
    if (!document.LoadFile(file) || !document.RootElement())
        return -1;
    int patches = 0;
    for (const TiXmlElement* patch = document.RootElement()->FirstChildElement("QuorvellePatch_V2_0"); patch;
         patch = patch->NextSiblingElement("QuorvellePatch_V2_0"))
        ++patches;
    return patches;
}

} // namespace

TEST(lifecycle, first_and_second_start_on_an_empty_resources_folder)
{
    qvl_temp_resources resources;
    const auto run = [] {
        EXPECT_FALSE(starting_up);
        qvl_run_events(300);
        shut_down_confirmed();
    };
    ASSERT_EQ(qvl_run_app(run), 0);
    EXPECT_EQ(saved_setting(resources, {"performance"}, "framerate"), "25");
    EXPECT_EQ(saved_setting(resources, {"stability"}, "runcount"), "1");

    // The second run notes the main window's real size just before it shuts down.
    ASSERT_EQ(qvl_run_app([&resources] {
                  qvl_run_events(300);
                  const wxSize size = the_app()->main_frame()->GetSize();
                  resources.write("main-size.txt", std::to_string(size.x) + " " + std::to_string(size.y));
                  shut_down_confirmed();
              }),
              0);
    EXPECT_EQ(saved_setting(resources, {"stability"}, "runcount"), "2");
    EXPECT_EQ(saved_setting(resources, {"windows", "main"}, "lastsizeX") + " " +
                  saved_setting(resources, {"windows", "main"}, "lastsizeY"),
              resources.read("main-size.txt"))
        << "the shutdown stores the window's size";
}

TEST(lifecycle, declined_shutdown_keeps_the_program_running)
{
    qvl_temp_resources resources;
    resources.write_settings("config.xml",
                             "<QuorvelleConfiguration20><Configuration0>"
                             "<windows><misc kiosk_mode=\"0\"/></windows>"
                             "</Configuration0></QuorvelleConfiguration20>");
    const auto run = [] {
        wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_NO));
        ASSERT_NE(the_app()->main_frame(), nullptr);
        ASSERT_NE(the_app()->main_frame()->canvas(), nullptr);
        EXPECT_TRUE(qvl_run_frames(1)) << "frames go on after a declined shutdown";
        EXPECT_FALSE(shutting_down);
        shut_down_confirmed();
    };
    ASSERT_EQ(qvl_run_app(run), 0);
    EXPECT_EQ(saved_setting(resources, {"stability"}, "runcount"), "1");
}

// A set whose list still names a patch that is gone makes the save of the
// last set throw at shutdown; the rest of the teardown runs all the same.
TEST(lifecycle, a_teardown_step_that_throws_leaves_the_others_to_run_and_the_program_ends)
{
    qvl_temp_resources resources;
    resources.write("one.qvs", "<QuorvelleSet_V2_0><QuorvellePatch_V2_0/></QuorvelleSet_V2_0>");
    const auto run = [&resources] {
        qvl_set* set = qvl_set::instance();
        ASSERT_NE(set, nullptr);
        ASSERT_TRUE(set->load_set_file(resources.folder() + "/one.qvs"));
        qvl_widgetregistry::instance()->queue_delete(set->patch_at(0));
        qvl_widgetregistry::instance()->delete_queued();
        ASSERT_EQ(set->patch_count(), 1u);
        shut_down_confirmed();
    };
    const auto torn_down = [] {
        EXPECT_EQ(qvl_set::instance(), nullptr);
        EXPECT_EQ(graph_render, nullptr);
        EXPECT_EQ(qvl_widgetregistry::instance(), nullptr);
        EXPECT_EQ(qvl_effectsmanager::instance(), nullptr);
    };
    ASSERT_EQ(qvl_run_app(run, "", torn_down), 0);
    EXPECT_EQ(saved_setting(resources, {"stability"}, "runcount"), "1");
}

TEST(lifecycle, kiosk_mode_parks_the_pointer_and_shuts_down_without_asking)
{
    qvl_temp_resources resources;
    resources.write_settings("config.xml",
                             "<QuorvelleConfiguration20><Configuration0><windows>"
                             "<misc kiosk_mode=\"1\"/><main posX=\"300\" posY=\"200\"/>"
                             "</windows></Configuration0></QuorvelleConfiguration20>");
    ASSERT_EQ(qvl_run_app([] {
                  EXPECT_EQ(wxGetMousePosition(), wxPoint(300, 200));
                  // No expectation: any modal dialog fails the test.
                  wxTestingModalHook hook(__FILE__, __LINE__, "kiosk shutdown");
                  the_app()->main_frame()->shut_down();
                  hook.CheckUnmetExpectations();
              }),
              0);
    EXPECT_EQ(saved_setting(resources, {"stability"}, "runcount"), "1") << "the kiosk run shut down";
}

TEST(lifecycle, frame_loop_advances_the_frame_counter_at_the_configured_rate)
{
    qvl_temp_resources resources;
    for (const int framerate : {10, 40}) {
        resources.write_settings("config.xml",
                                 "<QuorvelleConfiguration20><Configuration0><performance framerate=\"" +
                                     std::to_string(framerate) +
                                     "\"/></Configuration0></QuorvelleConfiguration20>");
        ASSERT_EQ(qvl_run_app([framerate] {
                      // A loaded machine draws fewer frames than configured,
                      // never more: the test waits for a number of frames and
                      // checks that they took at least their time.
                      // Both ends are taken as a frame has just been drawn.
                      qvl_use<qvl_audiomanager> time_source;
                      ASSERT_TRUE(qvl_run_frames(1));
                      const int64_t frames = frame_counter;
                      const int64_t source_at_start = static_cast<int64_t>(time_source->get_time_ms());
                      const auto start = std::chrono::steady_clock::now();
                      const int64_t counted = 20;
                      ASSERT_TRUE(qvl_run_events_until([&] { return frame_counter >= frames + counted; }))
                          << frame_counter - frames << " frames";
                      const double wall = std::chrono::duration<double, std::milli>(
                                              std::chrono::steady_clock::now() - start)
                                              .count();
                      const int64_t source_at_end = static_cast<int64_t>(time_source->get_time_ms());
                      // The first of the frames may have been asked for
                      // before the start; the others each wait for a timer
                      // interval of their own.
                      const double period = 1000.0 / framerate;
                      EXPECT_GE(wall, static_cast<double>(frame_counter - frames - 2) * period *
                                          shortest_frame_interval_share)
                          << frame_counter - frames << " frames";
                      EXPECT_GE(global_clock, source_at_start) << "the clock follows the time source";
                      EXPECT_LE(global_clock, source_at_end) << "the clock follows the time source";
                      EXPECT_EQ(global_clock_real, static_cast<double>(global_clock));
                      shut_down_confirmed();
                  }),
                  0)
            << "framerate " << framerate;
    }
}

TEST(lifecycle, a_frame_event_dropped_by_the_disabled_canvas_does_not_stall_the_frame_loop)
{
    qvl_temp_resources resources;
    ASSERT_EQ(qvl_run_app([] {
                  // As while a box of the start-up protocol runs its own event
                  // loop: the canvas drops the frame event that it gets.
                  qvlGLCanvas* canvas = the_app()->main_frame()->canvas();
                  canvas->SetEvtHandlerEnabled(false);
                  canvas->post_frame_event();
                  qvl_run_events(300);
                  canvas->SetEvtHandlerEnabled(true);
                  EXPECT_FALSE(canvas->frame_event_pending());
                  EXPECT_TRUE(qvl_run_frames(4)) << "frames go on";
                  shut_down_confirmed();
              }),
              0);
}

TEST(lifecycle, output_window_on_its_own_display_shows_the_output_texture_of_the_shared_context)
{
    qvl_temp_resources resources;
    resources.write_settings("config.xml", qvl_output_beside_main_config);
    ASSERT_EQ(qvl_run_app([] {
                  ASSERT_TRUE(qvl_run_events_until([] { return frame_counter >= 102; }));
                  ASSERT_NE(graph_render, nullptr);
                  // The output stage redraws its texture every frame: paused, the
                  // texture keeps what the test writes into it.
                  auto pause = std::make_unique<qvl_drawing_pause>();
                  {
                      // Written in the main canvas's context: of 512 x 256 texels the
                      // render size 320 x 240 is red, the unused rest blue.
                      qvl_glcontext_guard context;
                      std::vector<GLubyte> picture(512 * 256 * 4, 255);
                      for (int y = 0; y < 256; ++y) {
                          for (int x = 0; x < 512; ++x) {
                              GLubyte* texel = &picture[(y * 512 + x) * 4];
                              const bool used = x < 320 && y < 240;
                              texel[0] = used ? 255 : 0;
                              texel[1] = 0;
                              texel[2] = used ? 0 : 255;
                          }
                      }
                      glBindTexture(GL_TEXTURE_2D, graph_render->output_texture(false));
                      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 512, 256, GL_RGBA, GL_UNSIGNED_BYTE,
                                      picture.data());
                      glBindTexture(GL_TEXTURE_2D, 0);
                      glFinish();
                  }
                  qvlGLSlaveCanvas* output = the_app()->output_frame()->canvas();
                  output->Refresh();
                  qvl_run_events_until([output] { return window_pixel(output, 160, 120)[0] == 255; });
                  const wxSize size = output->GetClientSize();
                  EXPECT_EQ(size, wxSize(320, 240));
                  for (const wxPoint& at : {wxPoint(2, 2), wxPoint(160, 120), wxPoint(317, 237)}) {
                      const auto pixel = window_pixel(output, at.x, at.y);
                      EXPECT_EQ(pixel[0], 255) << at.x << "," << at.y;
                      EXPECT_EQ(pixel[1], 0) << at.x << "," << at.y;
                      EXPECT_EQ(pixel[2], 0) << at.x << "," << at.y;
                  }
                  pause.reset();
                  shut_down_confirmed();
              }),
              0);
}

TEST(lifecycle, worker_thread_lines_reach_the_log_window_with_the_next_frames)
{
    qvl_temp_resources resources;
    ASSERT_EQ(qvl_run_app([] {
                  ASSERT_NE(the_app()->log_window(), nullptr);
                  EXPECT_FALSE(the_app()->log_window()->GetFrame()->IsShown()) << "hidden at start";
                  QVL_INFO("from the main thread");
                  EXPECT_TRUE(qvl_log_window_text().Contains("from the main thread")) << "shown at once";
                  std::thread([] { QVL_INFO("from a worker thread"); }).join();
                  EXPECT_FALSE(qvl_log_window_text().Contains("from a worker thread"));
                  EXPECT_TRUE(qvl_run_events_until([] { return qvl_log_window_text().Contains("from a worker thread"); }))
                      << qvl_log_window_text();
                  shut_down_confirmed();
              }),
              0);
}

// Error records reach the log window as the informational lines do, from the
// main thread at once and from a worker thread with the next frames.
TEST(lifecycle, error_lines_reach_the_log_window)
{
    qvl_temp_resources resources;
    ASSERT_EQ(qvl_run_app([] {
                  QVL_ERROR("an error on the main thread");
                  EXPECT_TRUE(qvl_log_window_text().Contains("an error on the main thread")) << qvl_log_window_text();
                  std::thread([] { QVL_ERROR("an error on a worker thread"); }).join();
                  EXPECT_TRUE(qvl_run_events_until(
                      [] { return qvl_log_window_text().Contains("an error on a worker thread"); }, 20000))
                      << qvl_log_window_text();
                  shut_down_confirmed();
              }),
              0);
}

// SIGTERM (a logout, a service stop) and SIGINT (Ctrl+C) end the program as
// Exit does, without the question: a first start ended so leaves its
// settings file with the main window's place, an unsaved change of the show
// is kept in the last set as Exit keeps it, the show's own file stays as it
// was, and a box open at the time is cancelled first.
TEST(lifecycle, termination_signals_shut_down_in_order_without_asking)
{
    const char* const two_patches =
        "<QuorvelleSet_V2_0><QuorvellePatch_V2_0/><QuorvellePatch_V2_0/></QuorvelleSet_V2_0>";
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        qvl_temp_resources resources;
        resources.write_user_data("show.qvs", two_patches);
        const std::string show = resources.data_folder() + "/show.qvs";
        EXPECT_EQ(qvl_run_app(
                      [signal] {
                          qvl_set* set = qvl_set::instance();
                          ASSERT_EQ(set->patch_count(), 2u);
                          set->delete_patch(set->patch_at(0));
                          ASSERT_TRUE(the_main_frame()->GetTitle().EndsWith("*"));
                          wxTheApp->CallAfter([signal] { raise(signal); });
                          qvl_messagebox box(the_main_frame(), "A box nobody answers");
                          EXPECT_EQ(box.ShowModal(), wxID_CANCEL);
                          // From here on every box counts (and is cancelled).
                          boxes_after_the_signal = new qvl_dialog_counter;
                      },
                      show,
                      [] {
                          EXPECT_TRUE(shutting_down);
                          EXPECT_EQ(boxes_after_the_signal->count, 0) << "no question";
                      }),
                  0);
        EXPECT_EQ(saved_setting(resources, {"stability"}, "runcount"), "1");
        EXPECT_NE(saved_setting(resources, {"windows", "main"}, "lastposX"), "<missing>");
        EXPECT_EQ(patches_of_set(resources.data_folder() + "/.lastset.qvs"), 1);
        EXPECT_EQ(qvl_read_file(show), two_patches);
    }
}
