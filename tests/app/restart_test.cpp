// A start brings back the operator's show as the start settings say: the
// last set by default, the set chosen, or nothing. The demo show plays only
// at a start that has nothing else to show (the first one in the user's
// folders) and never takes the place of a set the operator made.
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "core/qvl_globals.h"
#include "mixer/qvl_dialog_replacepatch.h"
#include "mixer/qvl_layermanager.h"
#include "mixer/qvl_patch.h"
#include "mixer/qvl_set.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_demo_pictures.h"
#include "tests/support/qvl_expect_dialog.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_expect_text_entry.h"
#include "tests/support/qvl_real_pointer.h"
#include "tests/support/qvl_set_titles.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_files.h"
#include "tests/support/qvl_test_gui.h"
#include "widgets/qvl_textbutton.h"

#include <gtest/gtest.h>
#include <tinyxml.h>
#include <wx/choice.h>

#include <csignal>
#include <filesystem>
#include <functional>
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
// and File > Exit: the next start brings back the set as it was changed,
// never the demo (whose first patch "waves" would then play).
TEST(restart, pointer_three_starts_in_a_row_bring_back_the_set_changed_before_each_stop)
{
    qvl_temp_resources resources;
    copy_shipped_without_splash(resources);
    const std::string last_set = resources.data_folder() + "/" + qvl_set::last_set_name;
    const std::string demo_copy = resources.data_folder() + "/demo.qvs";
    const start_step starts[] = {
        {"the first start", {"waves", "grid", "sun"}, "waves and title", [] { drag_patch_onto("sun", "waves"); },
         [] { stop_with(SIGTERM); }, {"sun", "waves", "grid"}},
        {"the second start", {"sun", "waves", "grid"}, "sun", [] { create_patch_named("mine"); },
         [] { stop_with(SIGINT); }, {"sun", "waves", "grid", "mine"}},
        {"the third start", {"sun", "waves", "grid", "mine"}, "sun", [] { create_patch_named("encore"); },
         exit_without_saving, {"sun", "waves", "grid", "mine", "encore"}},
        {"the fourth start", {"sun", "waves", "grid", "mine", "encore"}, "sun", [] {}, exit_without_saving,
         {"sun", "waves", "grid", "mine", "encore"}},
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
