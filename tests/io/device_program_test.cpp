// The MIDI and DMX devices inside the whole program: timecode from the MIDI
// loopback reaching the playlist and the canvas clock, and a DMX event of the
// start-up command driving a receiver whose value the saved set keeps.
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "app/qvlGLCanvas.h"
#include "core/qvl_globals.h"
#include "io/qvl_iomidi.h"
#include "mixer/qvl_editor.h"
#include "playlist/qvl_playlist.h"
#include "tests/io/qvl_io_test.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_midi_loop.h"
#include "tests/support/qvl_test_files.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

const char* const loop_selected =
    R"(<io><midi><devices><active_midi_devices string_array_count="1" item_0="QVL Loop"/></devices></midi></io>)";

constexpr int quarter_frame_status = 0xF1;

// Hands the loop eight quarter frames of the data bytes.
void send_quarter_frames(const std::vector<int>& data)
{
    for (int byte : data)
        qvl_midi_loop::receive(Pm_Message(quarter_frame_status, byte, 0));
}

// Whether the timecode text reaches the playlist within five seconds.
bool receives_timecode(qvl_playlist& playlist, const char* text)
{
    return qvl_run_events_until([&] { return playlist.incoming_timecode() == text; });
}

void shut_down()
{
    wxTEST_DIALOG(the_main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
}

} // namespace

// Quarter frames give the playlist its timecode and move the canvas clock by
// a quarter frame's time each; only the universal full-frame message rewinds.
TEST(device_program, midi_timecode_reaches_the_playlist_and_steps_the_canvas_clock)
{
    qvl_temp_resources resources;
    resources.write_settings("config.xml", qvl_settings_document(loop_selected));
    qvl_midi_loop::add();
    ASSERT_EQ(qvl_run_app([] {
                  ASSERT_TRUE(the_midi_device && the_midi_device->input_count() == 1);
                  auto* playlist = static_cast<qvl_playlist*>(qvl_editor::instance()->playlist().get());
                  ASSERT_TRUE(playlist);
                  // A clock set by hand holds against the time source for a while.
                  qvlGLCanvas* canvas = the_main_frame()->canvas();
                  const int64_t before = 1000000;
                  canvas->set_clock(before);
                  send_quarter_frames({0x04, 0x10, 0x23, 0x30, 0x42, 0x50, 0x61, 0x72});
                  EXPECT_TRUE(receives_timecode(*playlist, "01:02:03:04"));
                  // The next frame step moves the clock.
                  EXPECT_TRUE(qvl_run_events_until([&] { return canvas->canvas_clock() - before == 80; }))
                      << "10 ms a quarter frame at 25 frames a second";
                  EXPECT_EQ(the_midi_device->frame_rate_code(), 1);

                  // Rate code 2, starting in the middle of the time.
                  send_quarter_frames({0x40, 0x50, 0x60, 0x74, 0x05, 0x10, 0x20, 0x30});
                  EXPECT_TRUE(receives_timecode(*playlist, "00:00:00:05"));
                  // One index twice, one missing: no time, 8 ms a quarter frame
                  // at 30 frames a second; the next eight start afresh.
                  // The steps of those eight reach the clock at the next frame step.
                  ASSERT_TRUE(qvl_run_frames(2));
                  const int64_t at_30 = canvas->canvas_clock();
                  send_quarter_frames({0x06, 0x10, 0x21, 0x31, 0x41, 0x51, 0x61, 0x01});
                  EXPECT_TRUE(qvl_run_events_until([&] { return canvas->canvas_clock() - at_30 == 64; }));
                  EXPECT_EQ(playlist->incoming_timecode().utf8_string(), "00:00:00:05") << "no new time";
                  send_quarter_frames({0x01, 0x10, 0x22, 0x30, 0x43, 0x50, 0x64, 0x70});
                  EXPECT_TRUE(receives_timecode(*playlist, "04:03:02:01"));

                  qvl_midi_loop::receive_sysex({0xF0, 0x43, 0x10, 0x01, 0x01, 0x05, 0xF7});
                  send_quarter_frames({0x00, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70});
                  EXPECT_TRUE(receives_timecode(*playlist, "00:00:00:00"));
                  EXPECT_TRUE(qvl_run_frames(2));
                  EXPECT_EQ(playlist->incoming_timecode().utf8_string(), "00:00:00:00")
                      << "a controller's dump is no full frame";
                  qvl_midi_loop::receive_sysex({0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x01, 0x02, 0x03, 0x04, 0xF7});
                  EXPECT_TRUE(receives_timecode(*playlist, "XX:XX:XX:XX")) << "the full frame rewinds the playlist";
                  shut_down();
              }),
              0);
}

TEST(device_program, a_dmx_event_of_the_start_command_drives_its_line_into_the_saved_set)
{
    qvl_temp_resources resources;
    resources.write_settings("config.xml",
                             qvl_settings_document(R"(<windows><misc default_start_io_command="DMX 5 0.5"/></windows>)"
                                           R"(<dmxmappings currentconfig="0"><config0>)"
                                           R"(<iomapline keyA="0" keyB="5" receiver="/qvl/render/rotation" type="1"/>)"
                                           R"(</config0></dmxmappings>)"));
    ASSERT_EQ(qvl_run_app([] {
                  qvl_use<qvl_addressresolver> resolver;
                  const qvl_ptr<qvl_widget> rotation = resolver->resolve("/qvl/render/rotation");
                  ASSERT_TRUE(rotation);
                  EXPECT_TRUE(qvl_run_events_until([&] { return rotation->get_value() == 0.5f; }));
                  shut_down();
              }),
              0);
    const std::string last_set = qvl_read_file(resources.data_folder() + "/.lastset.qvs");
    EXPECT_NE(last_set.find("<slider_rotation>"), std::string::npos);
    EXPECT_NE(last_set.find(R"(value="0.5")"), std::string::npos);
}

// Quarter frames and controller moves keep coming while the program shuts
// down, forwarded to the network: the input thread stops before anything it
// reaches goes, and it reads nothing of the main window, so the program ends
// cleanly (and, under the thread sanitizer, without a report).
TEST(device_program, midi_input_during_shutdown_ends_cleanly)
{
    qvl_temp_resources resources;
    resources.write_settings("config.xml",
                    qvl_settings_document(std::string(loop_selected) +
                                  R"(<osc><broadcast address="127.0.0.1" distribute_io_events="1"/>)"
                                  R"(<receiving port="9"/></osc>)"));
    qvl_midi_loop::add();
    ASSERT_EQ(qvl_run_app([] {
                  ASSERT_TRUE(the_midi_device && the_midi_device->input_count() == 1);
                  qvlGLCanvas* canvas = the_main_frame()->canvas();
                  canvas->set_clock(1000000);
                  std::atomic<bool> stop{false};
                  std::atomic<int> sent{0};
                  std::thread feeder([&] {
                      for (int n = 0; !stop; ++n) {
                          qvl_midi_loop::receive(Pm_Message(quarter_frame_status, (n % 8) << 4, 0));
                          qvl_midi_loop::receive(Pm_Message(0xB0, 7, n % 128));
                          ++sent;
                          std::this_thread::sleep_for(std::chrono::microseconds(500));
                      }
                  });
                  EXPECT_TRUE(qvl_run_events_until([&] { return canvas->canvas_clock() > 1000000; }))
                      << "the quarter frames move the clock";
                  shut_down();
                  stop = true;
                  feeder.join();
                  EXPECT_GT(sent.load(), 0);
              }),
              0);
}
