// Nothing opens a box that nobody may be there to answer: errors met at
// start-up before the windows exist, while effect packs load and while the
// show plays go to the log window. The program runs with its own log (its
// log window passing errors on to the windowing library's target, which
// shows boxes), and every box fails the test.
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_files.h"
#include "tests/support/qvl_test_gui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the demo show with its own log until its output shows a picture; the
// log window then holds the text, no other window shows and no box opened.
void demo_shows_and_logs(const std::string& logged)
{
    const int result = qvl_run_app_opening_no_box([&] {
        EXPECT_TRUE(qvl_run_events_until(qvl_output_shows_a_picture)) << "the output shows the show";
        EXPECT_EQ(qvl_other_shown_windows(), std::vector<std::string>());
        EXPECT_NE(qvl_log_window_text().find(logged), std::string::npos) << qvl_log_window_text();
        wxTEST_DIALOG(the_main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
    });
    EXPECT_EQ(result, 0);
}

} // namespace

// An unreadable settings file is kept aside and the program starts with its
// defaults, saying so in the log window; no box waits at the start.
TEST(startup, own_display_a_damaged_settings_file_opens_no_box_and_the_show_plays)
{
    qvl_temp_resources resources;
    resources.copy_shipped();
    resources.write_settings("config.xml", "<QuorvelleConfiguration20><Configuration0><windows");
    demo_shows_and_logs("could not be read");
    EXPECT_NE(resources.read_settings("config.xml").find("runcount=\"1\""), std::string::npos)
        << "the program started and shut down";
    EXPECT_NE(resources.read_settings("config.xml.bad").find("<windows"), std::string::npos)
        << "the unreadable file was kept";
}

// The show's final effect is a damaged pack: the show plays on without it,
// and the log window names the pack.
TEST(startup, own_display_a_damaged_effect_pack_of_the_show_opens_no_box_and_the_show_plays)
{
    qvl_temp_resources resources;
    resources.copy_shipped();
    const std::string pack = shipped_resource("effects/Brightness.fxpack");
    resources.write("effects/Brightness.fxpack", pack.substr(0, pack.size() / 2));
    resources.write_settings("config.xml", qvl_output_beside_main_config);
    demo_shows_and_logs("Brightness");
}
