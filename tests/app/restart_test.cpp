// A start brings back the operator's show as the start settings say: the
// last set by default, the set chosen, or nothing. The demo show plays only
// at a start that has nothing else to show (the first one in the user's
// folders) and never takes the place of a set the operator made.
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "app/qvl_neighbour_services.h"
#include "core/qvl_globals.h"
#include "keystone/qvl_keystone2pivot.h"
#include "mixer/qvl_dialog_replacepatch.h"
#include "mixer/qvl_layermanager.h"
#include "mixer/qvl_patch.h"
#include "mixer/qvl_set.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_demo_pictures.h"
#include "tests/support/qvl_expect_dialog.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_expect_text_entry.h"
#include "tests/support/qvl_keystone_hand.h"
#include "tests/support/qvl_real_pointer.h"
#include "tests/support/qvl_set_titles.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_files.h"
#include "tests/support/qvl_test_gui.h"
#include "widgets/qvl_textbutton.h"

#include <gtest/gtest.h>
#include <tinyxml.h>
#include <wx/choice.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using titles = std::vector<std::string>;

// The patch of the set with the title (it must be there).
qvl_ptr<qvl_patch> patch_titled(const std::string& title)
{
    for (const qvl_ptr<qvl_patch>& patch : qvl_set::instance()->patches())
        if (patch->title().utf8_string() == title)
            return patch;
    ADD_FAILURE() << "no patch " << title;
    return qvl_ptr<qvl_patch>();
}

// Waits until the output shows the demo's picture, as qvl_demo_picture_shown
// names it.
void expect_output_shows(const std::string& picture)
{
    std::string look;
    EXPECT_TRUE(qvl_run_events_until([&] { return (look = qvl_demo_picture_shown()) == picture; }))
        << "the output shows " << look << ", not " << picture;
}

// The operator drags the patch onto another one of the set, which moves it
// to that place.
void drag_patch_onto(const std::string& moved, const std::string& target)
{
    const wxPoint from = qvl_screen_point_of(*patch_titled(moved), 0.5f, 0.6f);
    const wxPoint to = qvl_screen_point_of(*patch_titled(target), 0.5f, 0.6f);
    qvl_pointer_drag(from, to);
}

// The operator presses "Create Patch" under the tracks, asks for a new
// patch rather than an update of the one playing, and names it.
void create_patch_named(const wxString& name)
{
    const qvl_ptr<qvl_textbutton>& button = qvl_layermanager::instance()->create_patch_button();
    wxString offered;
    wxTEST_DIALOG(qvl_pointer_click(qvl_screen_point_of(*button)),
                  qvl_expect_dialog<qvl_dialog_replacepatch>([](qvl_dialog_replacepatch* dialog) {
                      dialog->mode_choice->SetSelection(qvl_dialog_replacepatch::mode_new);
                      return wxID_OK;
                  }),
                  wxExpectModal<wxTextEntryDialog>(offered, name));
}

// File > Exit with the show's unsaved changes left out of its file ("Don't
// save"): the last set keeps them. A set brought back from the last set is
// saved in no show file of its own.
void exit_without_saving()
{
    wxCommandEvent exit(wxEVT_MENU, wxID_EXIT);
    exit.SetEventObject(the_main_frame()->GetMenuBar());
    wxTEST_DIALOG(the_main_frame()->ProcessWindowEvent(exit), wxExpectModal<qvl_messagebox>(wxID_NO));
    if (!shutting_down) {
        ADD_FAILURE() << "Exit did not end the program";
        raise(SIGTERM);
    }
}

// A stop by the signal, as a logout or Ctrl+C sends it.
void stop_with(int signal)
{
    raise(signal);
}

// The start set "Nothing" (/windows/defaultset/ type).
constexpr int start_nothing = 0;

// The shipped resources without the splash, which holds every start for
// five seconds.
void copy_shipped_without_splash(const qvl_temp_resources& resources)
{
    resources.copy_shipped();
    std::filesystem::remove(resources.folder() + "/splash.bmp");
}

// Whether the patch element has the title.
bool titled(const TiXmlElement& patch, const std::string& title)
{
    const char* own = patch.Attribute("title");
    return own && own == title;
}

// The demo with its patches in another order, the sun first.
std::string demo_with_the_sun_first()
{
    TiXmlDocument document;
    document.Parse(shipped_resource("demo/demo.qvs").c_str());
    TiXmlElement* set = document.FirstChildElement(qvl_set::root_name);
    TiXmlElement* first = set ? set->FirstChildElement(qvl_patch::element_name) : nullptr;
    const TiXmlElement* sun = first;
    while (sun && !titled(*sun, "sun"))
        sun = sun->NextSiblingElement(qvl_patch::element_name);
    if (!sun)
        return std::string();
    const TiXmlElement moved = *sun;
    set->RemoveChild(const_cast<TiXmlElement*>(sun));
    set->InsertBeforeChild(first, moved);
    TiXmlPrinter printer;
    document.Accept(&printer);
    return printer.Str();
}

// The file of the show's state that keeps the keystone layout.
const char* const kept_layout = "/.lastkeystone.qvlkeystone2";

// A place no pivot takes: what a file that holds none gives.
constexpr double no_place = -9;

// The place of the top right pivot (the fourth) of the first surface of
// the keystone layout the file holds.
wxRealPoint corner_in_file(const std::string& file)
{
    TiXmlDocument document;
    document.Parse(qvl_read_file(file).c_str());
    const TiXmlElement* root = document.RootElement();
    const TiXmlElement* surface = root ? root->FirstChildElement("Keystone2Element") : nullptr;
    const TiXmlElement* pivot = surface ? surface->FirstChildElement(qvl_keystone2pivot::element_name) : nullptr;
    for (int i = 0; pivot && i < 3; ++i)
        pivot = pivot->NextSiblingElement(qvl_keystone2pivot::element_name);
    const TiXmlElement* place = pivot ? pivot->FirstChildElement("Pivot") : nullptr;
    wxRealPoint held(no_place, no_place);
    if (place) {
        place->QueryDoubleAttribute("transX", &held.x);
        place->QueryDoubleAttribute("transY", &held.y);
    }
    return held;
}

// The position of the patch that plays, as the last set holds it; -1 when
// it holds none.
int playing_in_file(const std::string& file)
{
    TiXmlDocument document;
    document.Parse(qvl_read_file(file).c_str());
    const TiXmlElement* set = document.FirstChildElement(qvl_set::root_name);
    int playing = -1;
    if (set)
        set->QueryIntAttribute(qvl_set::playing_attribute, &playing);
    return playing;
}

bool same_place(const wxRealPoint& a, const wxRealPoint& b)
{
    const double close = 1e-5;
    return std::abs(a.x - b.x) < close && std::abs(a.y - b.y) < close;
}

// The operator drags the surface's top right corner in on the keystone tab;
// where it is then.
wxRealPoint drag_the_corner_in()
{
    const wxRealPoint before = qvl_layout_corner_place();
    const wxRealPoint after = qvl_drag_layout_corner({-60, 40});
    EXPECT_LT(after.x, before.x) << "the corner moved";
    return after;
}

// The operator presses the set panel's play button.
void press_play()
{
    qvl_pointer_click(qvl_screen_point_of(*qvl_set::instance()->find_child("/qvl/set/play")));
}

// The names of the documents that Exit's question names.
titles unsaved_names()
{
    titles names;
    for (const unsaved_document& document : unsaved_documents())
        names.push_back(document.name.utf8_string());
    return names;
}

// One start of the program: what it shows at first, what the operator
// changes and how the start ends.
struct start_step {
    const char* name;
    titles shown;
    const char* picture;
    std::function<void()> change;
    std::function<void()> end;
    titles kept;
};

} // namespace

// The first start in empty user folders plays the demo, the user's own copy.
// The operator changes the set at each start and ends it by SIGTERM, SIGINT
// and File > Exit: the next start brings back the set as it was changed and
// plays the patch that played ("waves", which moved behind the sun), never
// the demo anew nor the set's first patch.
TEST(restart, pointer_three_starts_in_a_row_bring_back_the_set_changed_before_each_stop)
{
    qvl_temp_resources resources;
    copy_shipped_without_splash(resources);
    const std::string last_set = resources.data_folder() + "/" + qvl_set::last_set_name;
    const std::string demo_copy = resources.data_folder() + "/demo.qvs";
    const start_step starts[] = {
        {"the first start", {"waves", "grid", "sun"}, "waves and title", [] { drag_patch_onto("sun", "waves"); },
         [] { stop_with(SIGTERM); }, {"sun", "waves", "grid"}},
        {"the second start", {"sun", "waves", "grid"}, "waves and title", [] { create_patch_named("mine"); },
         [] { stop_with(SIGINT); }, {"sun", "waves", "grid", "mine"}},
        {"the third start", {"sun", "waves", "grid", "mine"}, "waves and title",
         [] { create_patch_named("encore"); }, exit_without_saving, {"sun", "waves", "grid", "mine", "encore"}},
        {"the fourth start", {"sun", "waves", "grid", "mine", "encore"}, "waves and title", [] {},
         exit_without_saving, {"sun", "waves", "grid", "mine", "encore"}},
    };
    for (const start_step& start : starts) {
        SCOPED_TRACE(start.name);
        EXPECT_EQ(qvl_run_app_opening_no_box([&] {
                      EXPECT_EQ(patches_shown(), start.shown);
                      expect_output_shows(start.picture);
                      start.change();
                      EXPECT_EQ(patches_shown(), start.kept) << "the change is made";
                      start.end();
                  }),
                  0);
        EXPECT_EQ(patches_in_file(last_set), start.kept);
        EXPECT_EQ(patches_in_file(demo_copy), (titles{"waves", "grid", "sun"})) << "the demo's copy as it came";
    }
}

// With "Nothing" or "Specific Set" chosen under Settings > Windows > Startup
// Actions, a start plays what was chosen, though a last set and the demo's
// copy are there: nothing (an empty set and a black output), or the chosen
// set (its first patch, the sun). The stop writes no last set over the one
// there, and leaves the chosen set as it was.
TEST(restart, pointer_a_start_with_nothing_or_a_specific_set_chosen_plays_what_was_chosen)
{
    const struct {
        const char* name;
        int type;
        titles shown;
        const char* picture;
    } cases[] = {
        {"Nothing", start_nothing, {}, nullptr},
        {"Specific Set", qvl_set::default_specific, {"sun", "waves", "grid"}, "sun"},
    };
    const std::string demo = shipped_resource("demo/demo.qvs");
    const std::string chosen = demo_with_the_sun_first();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qvl_temp_resources resources;
        copy_shipped_without_splash(resources);
        resources.write_user_data(qvl_set::last_set_name, demo);
        resources.write_user_data("demo.qvs", demo);
        resources.write_user_data("gig.qvs", chosen);
        const std::string gig = resources.data_folder() + "/gig.qvs";
        resources.write_settings("config.xml", qvl_settings_document("<windows><defaultset type=\"" +
                                                                     std::to_string(c.type) + "\" defaultsetpath=\"" +
                                                                     gig + "\"/></windows>"));
        EXPECT_EQ(qvl_run_app_opening_no_box([&] {
                      EXPECT_EQ(patches_shown(), c.shown);
                      if (c.picture) {
                          expect_output_shows(c.picture);
                      } else {
                          EXPECT_TRUE(qvl_run_frames(10));
                          EXPECT_FALSE(qvl_output_shows_a_picture()) << "the output shows nothing";
                      }
                      stop_with(SIGTERM);
                  }),
                  0);
        EXPECT_EQ(qvl_read_file(resources.data_folder() + "/" + qvl_set::last_set_name), demo);
        EXPECT_EQ(qvl_read_file(gig), chosen);
    }
}

// A settings file of an earlier version holds the demo's copy as the default
// show file, which those versions wrote by themselves at their first start:
// the start plays the last set, not the demo, and the entry is emptied.
TEST(restart, a_default_show_file_an_earlier_version_wrote_for_the_demo_leaves_the_last_set_playing)
{
    qvl_temp_resources resources;
    copy_shipped_without_splash(resources);
    const std::string demo_copy = resources.data_folder() + "/demo.qvs";
    resources.write_user_data("demo.qvs", shipped_resource("demo/demo.qvs"));
    resources.write_user_data(qvl_set::last_set_name, demo_with_the_sun_first());
    resources.write_settings("config.xml", qvl_settings_document("<windows><misc defaultshowfile=\"" + demo_copy +
                                                                 "\"/></windows>"));
    EXPECT_EQ(qvl_run_app_opening_no_box([&] {
                  EXPECT_EQ(patches_shown(), (titles{"sun", "waves", "grid"}));
                  expect_output_shows("sun");
                  stop_with(SIGTERM);
              }),
              0);
    EXPECT_EQ(qvl_read_file(resources.config_file()).find(demo_copy), std::string::npos);
}

// The newcomer's check, by a kill: the operator warps the surface, plays
// the set's second patch and adds one, and the program is killed once its
// files keep all of it (they are written as the show changes, not only at a
// stop). The next start brings the warp, the set and the second patch back;
// Exit names the show and the keystone layout as unsaved, as the stop left
// them.
TEST(restart, pointer_a_warp_the_set_and_the_patch_that_played_come_back_after_a_kill)
{
    qvl_temp_resources resources;
    copy_shipped_without_splash(resources);
    resources.write_settings("config.xml", qvl_output_beside_main_config);
    const std::string last_set = resources.data_folder() + "/" + qvl_set::last_set_name;
    const std::string layout = resources.data_folder() + kept_layout;
    EXPECT_EQ(qvl_run_app_opening_no_box([&] {
                  EXPECT_EQ(patches_shown(), (titles{"waves", "grid", "sun"}));
                  expect_output_shows("waves and title");
                  press_play();
                  expect_output_shows("grid");
                  create_patch_named("mine");
                  const wxRealPoint warped = drag_the_corner_in();
                  EXPECT_TRUE(the_main_frame()->GetTitle().EndsWith("*"));
                  EXPECT_TRUE(qvl_run_events_until([&] {
                      return patches_in_file(last_set) == titles{"waves", "grid", "sun", "mine"} &&
                             playing_in_file(last_set) == 1 && same_place(corner_in_file(layout), warped);
                  })) << "the files keep the show as it changed";
                  raise(SIGKILL);
              }),
              128 + SIGKILL);
    const wxRealPoint warped = corner_in_file(layout);
    ASSERT_NE(warped.x, no_place);
    EXPECT_EQ(qvl_run_app_opening_no_box([&] {
                  EXPECT_EQ(patches_shown(), (titles{"waves", "grid", "sun", "mine"}));
                  expect_output_shows("grid");
                  EXPECT_TRUE(same_place(qvl_layout_corner_place(), warped)) << "the warp came back";
                  EXPECT_EQ(unsaved_names(), (titles{"the new show", "the new keystone layout"}));
                  exit_without_saving();
              }),
              0);
    EXPECT_TRUE(same_place(corner_in_file(layout), warped));
}

// The patch that plays after it left the set (another set was loaded over
// the demo while "waves" played) comes back after a kill over the set that
// replaced it, and is kept until another patch plays.
TEST(restart, pointer_the_patch_that_plays_after_its_set_was_replaced_comes_back_after_a_kill)
{
    qvl_temp_resources resources;
    copy_shipped_without_splash(resources);
    resources.write("other.qvs", "<QuorvelleSet_V2_0><QuorvellePatch_V2_0 title=\"empty\" /></QuorvelleSet_V2_0>");
    const std::string last_set = resources.data_folder() + "/" + qvl_set::last_set_name;
    const auto keeps_waves_apart = [&] {
        return patches_in_file(last_set) == titles{"empty"} && playing_in_file(last_set) == -1 &&
               qvl_read_file(last_set).find(qvl_set::playing_outside_element) != std::string::npos;
    };
    EXPECT_EQ(qvl_run_app_opening_no_box([&] {
                  expect_output_shows("waves and title");
                  EXPECT_TRUE(load_set_file(wxString::FromUTF8(resources.folder() + "/other.qvs")));
                  EXPECT_EQ(patches_shown(), (titles{"empty"}));
                  expect_output_shows("waves and title");
                  EXPECT_TRUE(qvl_run_events_until(keeps_waves_apart)) << "the last set keeps the patch that plays";
                  raise(SIGKILL);
              }),
              128 + SIGKILL);
    EXPECT_EQ(qvl_run_app_opening_no_box([&] {
                  EXPECT_EQ(patches_shown(), (titles{"empty"}));
                  expect_output_shows("waves and title");
                  EXPECT_TRUE(qvl_run_events_until(keeps_waves_apart)) << "and keeps it at the next start";
                  press_play();
                  EXPECT_TRUE(qvl_run_events_until([&] {
                      return playing_in_file(last_set) == 0 &&
                             qvl_read_file(last_set).find(qvl_set::playing_outside_element) == std::string::npos;
                  })) << "the patch of the set that played took its place";
                  stop_with(SIGTERM);
              }),
              0);
}

// A start document or a last set that is gone, damaged or refused does not
// make a start black: the start plays the copy of the last set that loaded
// at an earlier start, the last set, or the demo, no box waits, the log
// names the file and what to do, and the next stop keeps what played rather
// than an empty set.
TEST(restart, a_start_whose_last_set_or_start_set_does_not_load_plays_the_last_good_show)
{
    const std::string sun_first = demo_with_the_sun_first();
    const std::string cut = sun_first.substr(0, sun_first.size() / 2);
    const struct {
        const char* name;
        const char* last_set;  // none: no last set
        bool good_copy;        // the copy of an earlier start, the sun first
        int type;
        const char* start_set; // the file the settings name, below the data folder
        const char* logged;
        titles shown;
        const char* picture;
    } cases[] = {
        {"a last set cut in half", "cut", true, qvl_set::default_last, "", "The last set ", {"sun", "waves", "grid"},
         "sun"},
        {"a last set cut in half without a copy", "cut", false, qvl_set::default_last, "", "The last set ",
         {"waves", "grid", "sun"}, "waves and title"},
        {"a chosen set that is gone", "sun first", false, qvl_set::default_specific, "gone.qvs", "The start set ",
         {"sun", "waves", "grid"}, "sun"},
        {"a chosen set cut in half", "sun first", false, qvl_set::default_specific, "gig.qvs", "The start set ",
         {"sun", "waves", "grid"}, "sun"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qvl_temp_resources resources;
        copy_shipped_without_splash(resources);
        const std::string last_set = resources.data_folder() + "/" + qvl_set::last_set_name;
        if (c.last_set)
            resources.write_user_data(qvl_set::last_set_name, std::string(c.last_set) == "cut" ? cut : sun_first);
        if (c.good_copy)
            resources.write_user_data(std::string(qvl_set::last_set_name) + ".good", sun_first);
        resources.write_user_data("gig.qvs", cut);
        const std::string start_set = resources.data_folder() + "/" + c.start_set;
        resources.write_settings("config.xml", qvl_settings_document("<windows><defaultset type=\"" +
                                                                     std::to_string(c.type) + "\" defaultsetpath=\"" +
                                                                     start_set + "\"/></windows>"));
        EXPECT_EQ(qvl_run_app_opening_no_box([&] {
                      EXPECT_EQ(patches_shown(), c.shown);
                      expect_output_shows(c.picture);
                      const std::string log = qvl_log_window_text().utf8_string();
                      const std::string named =
                          std::string(c.logged) + (c.type == qvl_set::default_last ? last_set : start_set);
                      EXPECT_NE(log.find(named + " cannot be loaded: "), std::string::npos) << log;
                      stop_with(SIGTERM);
                  }),
                  0);
        EXPECT_EQ(patches_in_file(last_set), c.shown) << "the stop keeps what played";
        if (std::string(c.last_set) == "cut") {
            EXPECT_EQ(qvl_read_file(last_set + ".bad"), cut) << "the damaged last set is kept aside";
        }
    }
}

// A default show file that is gone, in folders where nothing was shown yet:
// the demo plays, and then the refusal is told over it.
TEST(restart, a_default_show_file_that_is_gone_leaves_the_demo_playing)
{
    qvl_temp_resources resources;
    copy_shipped_without_splash(resources);
    const std::string gone = resources.data_folder() + "/show.qvlshowfile";
    resources.write_settings("config.xml",
                             qvl_settings_document("<windows><misc defaultshowfile=\"" + gone + "\"/></windows>"));
    EXPECT_EQ(qvl_run_app_opening_no_box([&] {
                  wxTEST_DIALOG(
                      {
                          expect_output_shows("waves and title");
                          EXPECT_TRUE(qvl_run_events_until(
                              [&] { return qvl_log_window_text().Contains("The default show file " + gone); }))
                              << qvl_log_window_text();
                      },
                      wxExpectModal<wxMessageDialog>(wxID_OK));
                  stop_with(SIGTERM);
              }),
              0);
}

// Twenty times: the operator moves the surface's corner and plays the next
// patch; once the files keep that, the corner moves once more and the
// program is killed a random number of frames later. Each start brings
// back the files as the kill left them, whole, holding the first change or
// the second: at most the changes of the last look are lost.
TEST(restart, twenty_kills_at_random_moments_after_changes_lose_at_most_the_last_changes)
{
    qvl_temp_resources resources;
    copy_shipped_without_splash(resources);
    const std::string last_set = resources.data_folder() + "/" + qvl_set::last_set_name;
    const std::string layout = resources.data_folder() + kept_layout;
    std::mt19937 moments(67);
    const int kills = 20;
    const int most_frames_after = 12;
    const double step = 0.01;
    wxRealPoint kept(no_place, no_place);
    int playing = -1;
    for (int kill = 0; kill < kills; ++kill) {
        SCOPED_TRACE(kill);
        const int frames_after = static_cast<int>(moments() % most_frames_after);
        const wxRealPoint first(0.5 - step * kill, 0.4);
        const wxRealPoint second(first.x, 0.3);
        EXPECT_EQ(qvl_run_app([&] {
                      if (kill > 0) {
                          EXPECT_TRUE(same_place(qvl_layout_corner_place(), kept)) << "the kept layout came back";
                          EXPECT_TRUE(qvl_run_events_until(
                              [&] { return qvl_set::instance()->playing_index() == playing; }))
                              << "the patch that played plays";
                      }
                      qvl_layout_corner().set_position(first.x, first.y);
                      qvl_set::instance()->play_next();
                      const int now_playing = static_cast<int>(qvl_set::instance()->playing_index());
                      EXPECT_TRUE(qvl_run_events_until([&] {
                          return same_place(corner_in_file(layout), first) && playing_in_file(last_set) == now_playing;
                      })) << "the files keep the change";
                      qvl_layout_corner().set_position(second.x, second.y);
                      EXPECT_TRUE(qvl_run_frames(frames_after));
                      raise(SIGKILL);
                  }),
                  128 + SIGKILL);
        kept = corner_in_file(layout);
        EXPECT_TRUE(same_place(kept, first) || same_place(kept, second)) << kept.x << ", " << kept.y;
        EXPECT_EQ(patches_in_file(last_set), (titles{"waves", "grid", "sun"})) << "the last set is whole";
        playing = playing_in_file(last_set);
        EXPECT_GE(playing, 0);
    }
}
