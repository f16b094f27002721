// The set's file in the running program: a set of the most patches, each of
// a track of two layers as the program makes it, comes back at the next
// start; Set > Import Set refuses a set whose patches would take the set
// beyond what a set file holds, so that the stop writes a last set the next
// start loads; and Save Set after an import writes the set's own file.
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "media/qvl_mediamanager.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_patch.h"
#include "mixer/qvl_set.h"
#include "mixer/qvl_trackmanager.h"
#include "tests/mixer/patch_fixture.h"
#include "tests/mixer/qvl_written_set.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_effect_packs.h"
#include "tests/support/qvl_expect_file_dialog.h"
#include "tests/support/qvl_expect_text_entry.h"
#include "tests/support/qvl_set_titles.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_files.h"
#include "tests/support/qvl_test_gui.h"

#include <gtest/gtest.h>
#include <tinyxml.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace {

enum set_menu_item { menu_save_set = 6011, menu_import_set = 6018 };

using titles = std::vector<std::string>;

// The operator chooses the item in the main window's menu bar.
void choose_menu_item(int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(the_main_frame()->GetMenuBar());
    the_main_frame()->ProcessWindowEvent(event);
}

// The shipped resources without the splash, which holds every start for
// five seconds.
void copy_shipped_without_splash(const qvl_temp_resources& resources)
{
    resources.copy_shipped();
    std::filesystem::remove(resources.folder() + "/splash.bmp");
}

// A stop by the signal, as a logout sends it: the last set is written.
void stop()
{
    raise(SIGTERM);
}

// Patches of no tracks named by a letter and their number from 0.
titles named(const std::string& letter, int count)
{
    titles names;
    for (int i = 0; i < count; ++i)
        names.push_back(letter + std::to_string(i));
    return names;
}

std::string set_of(const titles& names)
{
    std::string text = "<QuorvelleSet_V2_0>";
    for (const std::string& name : names)
        text += "<QuorvellePatch_V2_0 title=\"" + name + "\"/>";
    return text + "</QuorvelleSet_V2_0>";
}

titles joined(titles first, const titles& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

} // namespace

// A patch of one track of two layers with their clips is made and saved as
// the operator does it; a last set of the most patches of it, as the program
// writes them, comes back whole at the next start (no box), and the stop
// writes it back whole.
TEST(set_file_program, a_set_of_the_most_patches_of_two_layers_made_by_the_program_comes_back_at_the_next_start)
{
    qvl_temp_resources resources;
    copy_shipped_without_splash(resources);
    // Not the first start, which plays the demo.
    resources.write_user_data(qvl_set::last_set_name, set_of({}));
    const std::string pictures[] = {resources.folder() + "/media/left.png", resources.folder() + "/media/right.png"};
    resources.write("media/left.png", two_colour_png(64, 32, {200, 100, 40, 255}, {40, 100, 200, 255}));
    resources.write("media/right.png", two_colour_png(64, 32, {20, 200, 40, 255}, {240, 10, 20, 255}));
    const std::string one = resources.data_folder() + "/one.qvs";
    EXPECT_EQ(qvl_run_app_opening_no_box([&] {
                  for (int slot = 0; slot < 2; ++slot)
                      add_picture_layer(pictures[slot], slot);
                  EXPECT_TRUE(qvl_run_frames(5));
                  wxString offered;
                  wxTEST_DIALOG(qvl_set::instance()->create_patch(1),
                                wxExpectModal<wxTextEntryDialog>(offered, "two layers"));
                  wxTEST_DIALOG(choose_menu_item(menu_save_set), qvl_expect_file_dialog(wxString::FromUTF8(one)));
                  stop();
              }),
              0);
    ASSERT_EQ(patches_in_file(one), titles{"two layers"});
    TiXmlDocument made;
    made.Parse(qvl_read_file(one).c_str());
    const TiXmlElement* patch = made.RootElement()->FirstChildElement(qvl_patch::element_name);
    EXPECT_GE(xml_nodes_of(*patch), 200) << "a track of two layers with their clips and the patch's preview";
    const std::string last_set = resources.data_folder() + "/" + qvl_set::last_set_name;
    resources.write_user_data(qvl_set::last_set_name, repeated_patch(one, qvl_set::most_patches));
    const titles all(qvl_set::most_patches, "two layers");
    EXPECT_EQ(qvl_run_app_opening_no_box([&] {
                  EXPECT_EQ(patches_shown(), all);
                  stop();
              }),
              0);
    EXPECT_EQ(patches_in_file(last_set), all);
    EXPECT_FALSE(std::filesystem::exists(last_set + ".bad"));
}

// A last set of many small patches; Set > Import Set of a set whose patches
// would take it beyond the most patches a set holds is refused whole with a
// box naming the bound, and the set stays; one that fits is imported. The
// set is written as it changes (the test waits for that before the stop: the
// text of a thousand patches may outlast a stop's deadline under a sanitizer
// on a loaded machine), and the next start brings it back whole.
TEST(set_file_program, an_import_beyond_the_most_patches_is_refused_and_the_next_start_loads_the_last_set)
{
    const struct {
        const char* name;
        int held;
        int imported;
        bool refused;
    } cases[] = {
        {"one patch onto the most patches", 1000, 1, true},
        {"600 patches onto 600", 600, 600, true},
        {"400 patches onto 600, up to the most", 600, 400, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qvl_temp_resources resources;
        copy_shipped_without_splash(resources);
        const titles held = named("p", c.held);
        const titles imported = named("i", c.imported);
        resources.write_user_data(qvl_set::last_set_name, set_of(held));
        resources.write_user_data("more.qvs", set_of(imported));
        const std::string more = resources.data_folder() + "/more.qvs";
        const titles kept = c.refused ? held : joined(held, imported);
        const bool refused = c.refused;
        const std::string last_set = resources.data_folder() + "/" + qvl_set::last_set_name;
        EXPECT_EQ(qvl_run_app_opening_no_box([&] {
                      ASSERT_EQ(patches_shown(), held);
                      const wxString refusal = "Cannot import set " + more +
                                               ": with it, the set's file would be refused as it loads (it holds "
                                               "more than 1000 patches)";
                      if (refused) {
                          wxTEST_DIALOG(
                              {
                                  choose_menu_item(menu_import_set);
                                  EXPECT_TRUE(qvl_log_window_text().Contains(refusal)) << qvl_log_window_text();
                                  // The box shows as the log is flushed.
                                  wxLog::FlushActive();
                              },
                              qvl_expect_file_dialog(wxString::FromUTF8(more)), wxExpectModal<wxMessageDialog>(wxID_OK));
                      } else {
                          wxTEST_DIALOG(choose_menu_item(menu_import_set),
                                        qvl_expect_file_dialog(wxString::FromUTF8(more)));
                      }
                      EXPECT_EQ(patches_shown(), kept);
                      EXPECT_TRUE(qvl_run_events_until([&] { return patches_in_file(last_set) == kept; }));
                      stop();
                  }),
                  0);
        EXPECT_EQ(patches_in_file(last_set), kept);
        EXPECT_EQ(qvl_run_app_opening_no_box([&] {
                      EXPECT_EQ(patches_shown(), kept) << "the next start loads the last set";
                      stop();
                  }),
                  0);
        EXPECT_FALSE(std::filesystem::exists(last_set + ".bad"));
    }
}

// A show of its own file takes the patches of another through Set > Import
// Set; Set > Save Set then writes the show's own file, which the window
// names, and leaves the imported file as it was.
TEST(set_file_program, save_set_after_an_import_writes_the_set_s_own_file)
{
    qvl_temp_resources resources;
    copy_shipped_without_splash(resources);
    resources.write_user_data("show.qvs", set_of({"first", "second"}));
    resources.write_user_data("other.qvs", set_of({"third"}));
    const std::string show = resources.data_folder() + "/show.qvs";
    const std::string other = resources.data_folder() + "/other.qvs";
    const std::string other_before = qvl_read_file(other);
    EXPECT_EQ(qvl_run_app_opening_no_box(
                  [&] {
                      wxTEST_DIALOG(choose_menu_item(menu_import_set), qvl_expect_file_dialog(wxString::FromUTF8(other)));
                      EXPECT_EQ(patches_shown(), (titles{"first", "second", "third"}));
                      choose_menu_item(menu_save_set);
                      EXPECT_TRUE(the_main_frame()->GetTitle().Contains("show.qvs")) << the_main_frame()->GetTitle();
                      stop();
                  },
                  show),
              0);
    EXPECT_EQ(patches_in_file(show), (titles{"first", "second", "third"}));
    EXPECT_EQ(qvl_read_file(other), other_before);
}
