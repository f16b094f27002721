// Nothing opens a box that nobody may be there to answer: errors met at
// start-up before the windows exist, while effect packs load and while the
// show plays go to the log window. The program runs with its own log (its
// log window passing errors on to the windowing library's target, which
// shows boxes), and every box fails the test.
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "app/qvlSlaveframe.h"
#include "core/qvl_screen_place.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "core/qvl_showfile.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_stored_setting.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_files.h"
#include "tests/support/qvl_test_gui.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Runs the demo show (or the start document) with its own log until its
// output shows a picture; the log window then holds the text, no other
// window shows and no box opened.
void demo_shows_and_logs(const std::string& logged, const std::string& start_document = "")
{
    const int result = qvl_run_app_opening_no_box(
        [&] {
            EXPECT_TRUE(qvl_run_events_until(qvl_output_shows_a_picture)) << "the output shows the show";
            EXPECT_EQ(qvl_other_shown_windows(), std::vector<std::string>());
            EXPECT_NE(qvl_log_window_text().find(logged), std::string::npos) << qvl_log_window_text();
            wxTEST_DIALOG(the_main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
        },
        start_document);
    EXPECT_EQ(result, 0);
}

// Stores every number of the table that needs no name one above its range,
// every address as no address, and the output window far to the right of
// the screen.
void store_beyond_every_range()
{
    qvl_use<qvl_settings> settings;
    for (const qvl_int_setting* setting : qvl_int_setting::all()) {
        if (!setting->named())
            settings->set_string(setting->path, setting->key, std::to_string(int64_t(setting->most) + 1));
    }
    for (const qvl_double_setting* setting : qvl_double_setting::all()) {
        if (!setting->named())
            settings->set_string(setting->path, setting->key, wxString::FromCDouble(setting->most + 1));
    }
    for (const qvl_text_setting* setting : qvl_text_setting::all())
        settings->set_string(setting->path, setting->key, "#1");
    settings->set_string("/windows/out/", "posX", "10000");
    settings->set_string("/windows/out/", "posY", "520");
    ASSERT_TRUE(settings->save());
}

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// How often the log names the setting as replaced.
template <class Setting>
size_t times_named(const std::string& log, const Setting& setting)
{
    return occurrences(log, std::string("Settings: ") + setting.key + " under " + setting.path + " in ");
}

} // namespace

// A settings file whose every number lies beyond its range (a huge output
// window, 2^31 tracks, a latitude of 91 degrees, ...), whose every network
// address is none and whose output window lies off the screen: the
// program starts without a box and plays the show on the defaults, names
// each setting it replaced once in the log, and brings the output window
// back onto the screen with one line.
TEST(startup, own_display_settings_beyond_their_ranges_and_an_output_off_the_screen_start_and_play)
{
    qvl_temp_resources resources;
    resources.copy_shipped();
    store_beyond_every_range();
    const int result = qvl_run_app_opening_no_box([] {
        EXPECT_TRUE(qvl_run_events_until(qvl_output_shows_a_picture)) << "the output shows the show";
        EXPECT_TRUE(qvl_screen_place().holds(the_app()->output_frame()->GetScreenRect()))
            << "the output window is on the screen";
        const std::string log = qvl_log_window_text().utf8_string();
        for (const qvl_int_setting* setting : qvl_int_setting::all())
            EXPECT_LE(times_named(log, *setting), 1u) << setting->path << " " << setting->key << "\n" << log;
        for (const qvl_text_setting* setting : qvl_text_setting::all())
            EXPECT_LE(times_named(log, *setting), 1u) << setting->path << " " << setting->key << "\n" << log;
        for (const qvl_int_setting* read_at_start : {&qvl_ranges::output_width, &qvl_ranges::output_height,
                                                     &qvl_ranges::track_count, &qvl_ranges::framerate}) {
            EXPECT_EQ(times_named(log, *read_at_start), 1u) << read_at_start->key << "\n" << log;
        }
        EXPECT_EQ(times_named(log, qvl_ranges::latitude), 1u) << "the sun times of the place read at start\n" << log;
        EXPECT_EQ(times_named(log, qvl_ranges::osc_broadcast_host), 1u) << log;
        EXPECT_EQ(occurrences(log, "The output window at 10000, 520 ("), 1u) << log;
        EXPECT_EQ(the_app()->output_frame()->GetClientSize(),
                  wxSize(qvl_ranges::output_width.fallback, qvl_ranges::output_height.fallback));
        wxTEST_DIALOG(the_main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(qvl_stored_number("/windows/out/", "sizeY"), qvl_ranges::output_height.fallback);
    EXPECT_EQ(qvl_stored_number("/windows/misc/", "track_count"), qvl_ranges::track_count.fallback);
    EXPECT_EQ(qvl_stored_real("/windows/misc/", "latitude"), qvl_ranges::latitude.fallback);
    EXPECT_LT(qvl_stored_number("/windows/out/", "posX"), 10000) << "the place on the screen is kept";
}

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

// The start document names the demo set and a keystone layout whose surface
// names a 3DS scene that is not there. Nobody at the machine asked for the
// start document: no file dialog asks for the scene and holds up the first
// frame; the show plays, and then a box over it names the missing file.
TEST(startup, own_display_a_start_document_naming_a_missing_3ds_scene_asks_nothing_before_the_show_plays)
{
    qvl_temp_resources resources;
    resources.copy_shipped();
    resources.write_settings("config.xml", qvl_output_beside_main_config);
    std::string pivots;
    for (const char* pivot : {"u_coord=\"0\" v_coord=\"0\"><Pivot transX=\"-0.5\" transY=\"0.5\"",
                              "u_coord=\"0\" v_coord=\"1\"><Pivot transX=\"-0.5\" transY=\"-0.5\"",
                              "u_coord=\"1\" v_coord=\"0\"><Pivot transX=\"0.5\" transY=\"0.5\"",
                              "u_coord=\"1\" v_coord=\"1\"><Pivot transX=\"0.5\" transY=\"-0.5\""})
        pivots += std::string("<Keystone2Pivot ") + pivot + "/></Keystone2Pivot>";
    resources.write("show/stage.qvlkeystone2",
                    "<QuorvelleKeystone2File Version=\"2008\"><Keystone2Element inumpivots=\"2\" type=\"0\" "
                    "mesh_file=\"" + resources.folder() + "/show/missing_room.3ds\"><Pivot transX=\"0.5\" "
                    "transY=\"0.5\"/>" + pivots + "</Keystone2Element></QuorvelleKeystone2File>");
    qvl_showfile list;
    list.paths[qvl_showfile::setfile] = wxString::FromUTF8(resources.folder() + "/demo/demo.qvs");
    list.paths[qvl_showfile::keystonefile] = wxString::FromUTF8(resources.folder() + "/show/stage.qvlkeystone2");
    resources.write("show/show.qvlshowfile", list.text());
    const int result = qvl_run_app_opening_no_box(
        [] {
            wxTEST_DIALOG(
                {
                    EXPECT_TRUE(qvl_run_events_until(qvl_output_shows_a_picture)) << "the show plays";
                    EXPECT_TRUE(qvl_run_events_until(
                        [] { return qvl_log_window_text().Contains("missing_room.3ds"); }));
                },
                wxExpectModal<wxMessageDialog>(wxID_OK));
            EXPECT_EQ(qvl_other_shown_windows(), std::vector<std::string>());
            wxTEST_DIALOG(the_main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
        },
        resources.folder() + "/show/show.qvlshowfile");
    EXPECT_EQ(result, 0);
}

// A start document that names a folder asks for no file before the show
// plays: the show plays, and then a box over it names the folder.
TEST(startup, own_display_a_start_document_that_is_a_folder_asks_nothing_before_the_show_plays)
{
    qvl_temp_resources resources;
    resources.copy_shipped();
    resources.write_settings("config.xml", qvl_output_beside_main_config);
    const std::string folder = resources.folder() + "/show.qvl";
    std::filesystem::create_directories(folder);
    const int result = qvl_run_app_opening_no_box(
        [&] {
            wxTEST_DIALOG(
                {
                    EXPECT_TRUE(qvl_run_events_until(qvl_output_shows_a_picture)) << "the show plays";
                    EXPECT_TRUE(qvl_run_events_until([&] {
                        return qvl_log_window_text().Contains(folder + " was not loaded: it is not a file");
                    })) << qvl_log_window_text();
                },
                wxExpectModal<wxMessageDialog>(wxID_OK));
            EXPECT_EQ(qvl_other_shown_windows(), std::vector<std::string>());
            wxTEST_DIALOG(the_main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
        },
        folder);
    EXPECT_EQ(result, 0);
}

// In kiosk mode a start document that cannot be loaded (a packed show that
// is no archive) is told in the log, never in a box, and the show that a
// start without it plays is seen.
TEST(startup, own_display_in_kiosk_mode_a_start_document_that_cannot_be_loaded_is_told_in_the_log)
{
    qvl_temp_resources resources;
    resources.copy_shipped();
    resources.write_settings("config.xml", qvl_settings_document("<windows><out posX=\"1250\" posY=\"700\"/>"
                                                                 "<misc kiosk_mode=\"1\"/></windows>"));
    resources.write_user_data("refused.qvl", "no archive");
    const int result = qvl_run_app_opening_no_box(
        [] {
            EXPECT_TRUE(qvl_run_events_until(
                [] { return qvl_log_window_text().Contains("The packed show was not loaded"); }))
                << qvl_log_window_text();
            EXPECT_TRUE(qvl_run_events_until(qvl_output_shows_a_picture)) << "the show of a start without the document";
            EXPECT_EQ(qvl_other_shown_windows(), std::vector<std::string>());
            the_main_frame()->shut_down();
        },
        resources.data_folder() + "/refused.qvl");
    EXPECT_EQ(result, 0);
}
