// The shipped demo show, opened as a first start opens it and as the next
// start opens it again, its patches played one after another; a picture
// sequence of the user's whose import into the frame cache is declined.
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "app/qvlGLSlaveCanvas.h"
#include "app/qvlSlaveframe.h"
#include "core/qvl_globals.h"
#include "core/qvl_settings.h"
#include "core/qvl_utils.h"
#include "media/qvl_cachedtext.h"
#include "media/qvl_clip.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_patch.h"
#include "mixer/qvl_set.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_demo_pictures.h"
#include "tests/support/qvl_dialog_counter.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_real_pointer.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_stored_setting.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_files.h"
#include "tests/support/qvl_test_gui.h"
#include "tests/support/qvl_window_pixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// How far a colour on the screen may lie from the colour of the picture.
constexpr int colour_tolerance = 24;

// The output window's pixels on a 6 x 6 grid.
std::vector<std::array<uint8_t, 3>> output_grid()
{
    qvlGLSlaveCanvas* output = the_app()->output_frame()->canvas();
    output->Refresh();
    qvl_run_frames(2);
    return window_grid(output);
}

// The text of the text medium on layer slot 2 of track 1; empty without one.
wxString title_text()
{
    const qvl_ptr<qvl_layer> layer = qvl_trackmanager::instance()->tracks()[0]->layer_at(1);
    const qvl_clip* clip = layer ? layer->get_clip().get() : nullptr;
    const auto* text = clip ? dynamic_cast<const qvl_cachedtext*>(clip->get_media()) : nullptr;
    return text ? text->get_text() : wxString();
}

// The medium of the clip on layer slot 1 of track 1; none without one.
const qvl_cached_media* first_layer_medium()
{
    const qvl_ptr<qvl_layer> layer = qvl_trackmanager::instance()->tracks()[0]->layer_at(0);
    const qvl_clip* clip = layer ? layer->get_clip().get() : nullptr;
    return clip ? clip->get_media() : nullptr;
}

// The output window shows a picture of more than one colour, and it moves.
void expect_moving_output()
{
    const auto shows_a_picture = [] {
        const auto grid = output_grid();
        return std::set<std::array<uint8_t, 3>>(grid.begin(), grid.end()).size() > 1;
    };
    EXPECT_TRUE(qvl_run_events_until(shows_a_picture)) << "the output shows a picture";
    const auto first = output_grid();
    EXPECT_TRUE(qvl_run_events_until([&first] { return output_grid() != first; })) << "the sequence moves on";
}

void shut_down_confirmed()
{
    wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
}

// The shutdown of a start that brought back the last set, which no show file
// holds under its name: "Don't save" leaves it to the last set.
void shut_down_leaving_the_last_set()
{
    wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_NO));
}

} // namespace

TEST(demo_show, a_first_start_plays_the_demo_show_in_the_output_window_own_display)
{
    qvl_temp_resources resources;
    resources.copy_shipped();
    const std::filesystem::path show = std::filesystem::path(resources.folder()) / "demo" / "demo.qvs";
    const std::string before = qvl_read_file(show);
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(qvl_run_app([] {
                  qvl_recorded_log log;
                  qvl_run_events(2500);
                  {
                      qvl_use<qvl_settings> settings;
                      EXPECT_EQ(qvl_stored_number("/stability/", "allerrcount", -1), 0) << "no error at start";
                  }
                  qvl_set* set = qvl_set::instance();
                  ASSERT_NE(set, nullptr);
                  EXPECT_EQ(set->patch_count(), 3u);
                  EXPECT_EQ(set->current_index(), 0) << "the start plays the first patch";
                  EXPECT_EQ(title_text(), "Quorvelle") << "the show's title, a text clip over the waves";
                  expect_moving_output();
                  // The compressor notes the chunk of the waves it builds.
                  std::vector<std::string> lines = log.texts();
                  lines.erase(std::remove(lines.begin(), lines.end(), "corrupt or missing cache, re-build"), lines.end());
                  EXPECT_EQ(lines, std::vector<std::string>());
                  shut_down_confirmed();
              }),
              0);
    EXPECT_EQ(qvl_read_file(show), before);
}

// A new user starts the program, ends it and starts it again: the first
// start makes the frame cache of the demo's waves without a word, and the
// second plays them from it, asking nothing.
TEST(demo_show, the_second_start_plays_the_waves_from_the_cache_the_first_made_without_a_question_own_display)
{
    qvl_temp_resources resources;
    resources.copy_shipped();
    const std::string chunk = resources.cache_folder() + "/demo/sequence/cache/wave_0001png/__0.qvx";
    // Made before the program starts, so that it counts (and cancels) the
    // questions of the start-up as well.
    const qvl_dialog_counter questions;
    EXPECT_EQ(qvl_run_app([&] {
                  EXPECT_TRUE(qvl_run_events_until([&] { return std::filesystem::exists(chunk); }))
                      << "the first start makes the cache of the waves";
                  EXPECT_EQ(questions.count, 0);
                  shut_down_confirmed();
              }),
              0);
    ASSERT_EQ(qvl_run_app([&] {
                  EXPECT_TRUE(qvl_run_events_until([] { return first_layer_medium() != nullptr; }))
                      << "the waves are in the show";
                  const qvl_cached_media* waves = first_layer_medium();
                  ASSERT_NE(waves, nullptr);
                  EXPECT_EQ(wxFileName(waves->file_name).GetFullName(), "wave_0001.png");
                  EXPECT_TRUE(waves->cache_complete) << "played from the cache the first start made";
                  expect_moving_output();
                  EXPECT_EQ(questions.count, 0) << "the second start asks nothing";
                  shut_down_leaving_the_last_set();
              }),
              0);
}

// A set names a picture sequence of the user's that has no frame cache yet;
// the operator declines to import it: the clip stays on its layer and plays
// from the pictures, and the log says why.
TEST(demo_show, a_sequence_whose_import_is_declined_stays_in_the_show_and_plays_from_its_pictures_own_display)
{
    qvl_temp_resources resources;
    resources.copy_shipped_mixing();
    resources.write_settings("config.xml", qvl_settings_document("<stability runcount=\"1\"/>"));
    const std::string folder = resources.data_folder() + "/walk";
    // A cache folder beside the pictures marks them as a sequence.
    std::filesystem::create_directories(folder + "/cache/walk_0001png");
    const std::array<uint8_t, 4> orange = {40, 100, 200, 255};
    const int side = 32;
    const std::vector<uint8_t> pixels = [&] {
        std::vector<uint8_t> solid;
        for (int i = 0; i < side * side; ++i)
            solid.insert(solid.end(), orange.begin(), orange.end());
        return solid;
    }();
    for (int k = 1; k <= 3; ++k)
        ASSERT_TRUE(save_png(side, side, pixels.data(), wxString::FromUTF8(folder + "/walk_000" + std::to_string(k) + ".png"), 4));
    const std::string first_picture = folder + "/walk_0001.png";
    resources.write_user_data("walk.qvs", "<QuorvelleSet_V2_0><QuorvellePatch_V2_0 fade_in_mode=\"Plain\" "
                                          "fade_in_time=\"0\"><Track><Clip movie=\"" + first_picture +
                                              "\"><InnerWidget id=\"10\" /></Clip><Layer positioninstack=\"0\" "
                                              "clipid=\"10\" /></Track></QuorvellePatch_V2_0></QuorvelleSet_V2_0>");
    const qvl_dialog_counter questions;
    ASSERT_EQ(qvl_run_app(
                  [&] {
                      // The set given at the start loads once the program runs.
                      EXPECT_TRUE(qvl_run_events_until([] { return first_layer_medium() != nullptr; }))
                          << "the clip stays in the show";
                      EXPECT_EQ(questions.count, 1) << "the compression question, answered with Do not import";
                      const qvl_cached_media* walk = first_layer_medium();
                      ASSERT_NE(walk, nullptr);
                      EXPECT_EQ(walk->file_name.utf8_string(), first_picture);
                      EXPECT_FALSE(walk->cache_complete);
                      EXPECT_TRUE(qvl_log_window_text().Contains(
                          wxString::FromUTF8(first_picture) + ": not imported into the frame cache; it plays from its pictures"))
                          << qvl_log_window_text();
                      EXPECT_TRUE(qvl_run_events_until([] {
                          const std::array<uint8_t, 3> shown = output_grid().front();
                          const std::array<int, 3> picture = {200, 100, 40};
                          for (size_t i = 0; i < shown.size(); ++i)
                              if (std::abs(shown[i] - picture[i]) > colour_tolerance)
                                  return false;
                          return true;
                      })) << "the output shows the pictures";
                      shut_down_confirmed();
                  },
                  resources.data_folder() + "/walk.qvs"),
              0);
}

// The demo's patches played with the set panel's play buttons, each after
// each (every change from one to another, the first playing at the start),
// show what their names say once their fades are over.
TEST(demo_show, pointer_every_patch_of_the_demo_played_after_any_other_shows_what_its_name_says)
{
    qvl_temp_resources resources;
    resources.copy_shipped();
    resources.write_settings("config.xml", qvl_output_beside_main_config);
    ASSERT_EQ(qvl_run_app([] {
                  qvl_set* set = qvl_set::instance();
                  ASSERT_NE(set, nullptr);
                  ASSERT_EQ(set->patch_count(), 3u);
                  const std::map<std::string, std::string> shown_by = {
                      {"waves", "waves and title"}, {"grid", "grid"}, {"sun", "sun"}};
                  std::string look;
                  EXPECT_TRUE(qvl_run_events_until([&] { return (look = qvl_demo_picture_shown()) == "waves and title"; }))
                      << "at the start: " << look;
                  for (const char* name : {"sun", "grid", "waves", "grid", "sun", "waves"}) {
                      SCOPED_TRACE(name);
                      int index = -1;
                      for (size_t i = 0; i < set->patch_count(); ++i)
                          index = set->patch_at(static_cast<int64_t>(i))->title() == name ? static_cast<int>(i) : index;
                      ASSERT_GE(index, 0);
                      const qvl_ptr<qvl_patch> patch = set->patch_at(index);
                      qvl_pointer_click(qvl_screen_point_of(*patch->find_child("Play")));
                      const int64_t faded_at = global_clock + patch->fade_in_time();
                      ASSERT_TRUE(qvl_run_events_until([faded_at] { return global_clock > faded_at; }));
                      ASSERT_TRUE(qvl_run_frames(2));
                      EXPECT_EQ(set->current_index(), index) << "marked as playing";
                      EXPECT_TRUE(qvl_run_events_until([&] { return (look = qvl_demo_picture_shown()) == shown_by.at(name); }))
                          << "shows " << look;
                  }
                  shut_down_confirmed();
              }),
              0);
}

// The set panel's play button plays the demo's next patch onto the second
// track, which fades over the first; Save Set keeps that in the set's
// environment (the first track down, the second up), and the stop keeps it
// in the last set with the patch that played. The next start plays that
// patch where those faders show it. There, with a working folder that is
// not the resources folder, the panel's first button makes the demo's
// pictures ready from the resources folder, as the patches name them,
// without a word.
TEST(demo_show, pointer_a_set_saved_after_play_shows_the_patch_that_played_at_the_next_start_whose_first_button_finds_the_pictures)
{
    qvl_temp_resources resources;
    resources.copy_shipped();
    resources.write_settings("config.xml", qvl_output_beside_main_config);
    ASSERT_FALSE(std::filesystem::exists("demo/stills/sun.png")) << "the working folder is not the resources folder";
    const auto set_button = [](const char* address) {
        const qvl_ptr<qvl_widget> button = qvl_set::instance()->find_child(address);
        EXPECT_TRUE(button) << address;
        if (button)
            qvl_pointer_click(qvl_screen_point_of(*button));
    };
    ASSERT_EQ(qvl_run_app([&] {
                  qvl_set* set = qvl_set::instance();
                  ASSERT_NE(set, nullptr);
                  std::string look;
                  ASSERT_TRUE(qvl_run_events_until([&] { return (look = qvl_demo_picture_shown()) == "waves and title"; }))
                      << look;
                  set_button("/qvl/set/play");
                  ASSERT_TRUE(qvl_run_events_until([set] { return set->current_index() == 1; }));
                  const int64_t faded_at = global_clock + set->patch_at(1)->fade_in_time();
                  ASSERT_TRUE(qvl_run_events_until([faded_at] { return global_clock > faded_at; }));
                  EXPECT_TRUE(qvl_run_events_until([&] { return (look = qvl_demo_picture_shown()) == "grid"; })) << look;
                  EXPECT_EQ(qvl_trackmanager::instance()->active_track_index(), 1);
                  const int save_set = 6011;
                  wxCommandEvent save(wxEVT_MENU, save_set);
                  save.SetEventObject(the_app()->main_frame()->GetMenuBar());
                  the_app()->main_frame()->ProcessWindowEvent(save);
                  shut_down_confirmed();
              }),
              0);
    const std::string saved = qvl_read_file(resources.data_folder() + "/demo.qvs");
    const size_t first = saved.find("<Track Value=\"0\"");
    ASSERT_NE(first, std::string::npos) << saved.substr(0, 400);
    ASSERT_NE(saved.find("<Track Value=\"1\"", first), std::string::npos) << saved.substr(0, 400);
    ASSERT_EQ(qvl_run_app_opening_no_box([&] {
                  qvl_set* set = qvl_set::instance();
                  ASSERT_NE(set, nullptr);
                  std::string look;
                  EXPECT_TRUE(qvl_run_events_until([&] { return set->current_index() == 1; }));
                  EXPECT_TRUE(qvl_run_events_until([&] { return (look = qvl_demo_picture_shown()) == "grid"; }))
                      << "the patch that played at the start: " << look;
                  set_button("/qvl/set/first");
                  EXPECT_TRUE(qvl_run_events_until([&] { return set->current_index() == -1; }));
                  ASSERT_TRUE(qvl_run_frames(5));
                  EXPECT_FALSE(qvl_log_window_text().Contains("not opening")) << qvl_log_window_text();
                  EXPECT_EQ(look = qvl_demo_picture_shown(), "grid");
                  shut_down_leaving_the_last_set();
              }),
              0);
}
