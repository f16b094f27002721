// The packed show through the File menu of the whole program: Save as packs
// the mapping tables of all five input devices, Load takes them back (and a
// packed show of an earlier version, without the TUIO mappings, leaves
// them), and the window title names the packed show; a document that fails
// to load after its check leaves the title naming no file.
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "core/qvl_pending_loads.h"
#include "core/qvl_private_tempfolder.h"
#include "io/qvl_iodmx.h"
#include "io/qvl_iokeyboard.h"
#include "io/qvl_iomidi.h"
#include "io/qvl_iotimer.h"
#include "io/qvl_iotuio.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_packedshow.h"
#include "mixer/qvl_set.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_expect_file_dialog.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_files.h"
#include "tests/support/qvl_test_gui.h"

#include <gtest/gtest.h>
#include <wx/dir.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

enum packed_menu_item { packed_menu_load = 6015, packed_menu_save_as = 6014 };

// A mapping file (or stored mapping set) of one line of the key pair to the
// receiver.
std::string packed_menu_mapping(int key_a, int key_b, const std::string& receiver)
{
    return "<config0><iomapline keyA=\"" + std::to_string(key_a) + "\" keyB=\"" + std::to_string(key_b) +
           "\" receiver=\"" + receiver + "\"/></config0>";
}

// Each device's receiver in the stored mapping sets of packed_menu_config.
const std::map<std::string, std::string> packed_menu_receivers = {
    {"dmxmappings", "/qvl/render/opacity"},   {"midimappings", "/qvl/render/rotation"},
    {"keyboardmappings", "/qvl/render/zoom"}, {"timermappings", "/qvl/render/brightness"},
    {"tuiomappings", "/qvl/render/contrast"},
};

// Settings with a stored mapping set of one line for each input device.
std::string packed_menu_config()
{
    std::string sets;
    for (const auto& [name, receiver] : packed_menu_receivers)
        sets += "<" + name + " currentconfig=\"0\">" + packed_menu_mapping(0, 0, receiver) + "</" + name + ">";
    return "<QuorvelleConfiguration20><Configuration0>" + sets + "</Configuration0></QuorvelleConfiguration20>";
}

const char* const packed_menu_set = "<QuorvelleSet_V2_0><QuorvellePatch_V2_0 title=\"first\"/>"
                                    "<QuorvellePatch_V2_0 title=\"second\"/></QuorvelleSet_V2_0>";

// In the script: whether the main window's title names the file, marked
// saved or not.
bool packed_menu_titled(const std::string& file)
{
    const wxString title = the_main_frame()->GetTitle();
    const wxString named = " " + wxString::FromUTF8(file);
    return title.EndsWith(named) || title.EndsWith(named + " ") || title.EndsWith(named + "*");
}

void packed_menu_shut_down()
{
    wxTEST_DIALOG(the_main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
}

} // namespace

// Save as writes the mapping table of every input device, each entry byte for
// byte the device's own mapping file, and the title then names the show.
TEST(packed_show_menu, save_as_packs_the_mappings_of_all_five_input_devices)
{
    qvl_temp_resources resources;
    resources.write_settings("config.xml", packed_menu_config());
    const std::string show = resources.data_folder() + "/five.qvl";
    const std::string own = resources.data_folder() + "/own";
    EXPECT_EQ(qvl_run_app([show, own] {
                  wxTEST_DIALOG(qvl_choose_menu_item(*the_main_frame(), packed_menu_save_as),
                                qvl_expect_file_dialog(wxString::FromUTF8(show)));
                  std::map<std::string, std::string> entries;
                  wxString problem;
                  ASSERT_TRUE(qvl_packedshow::read_entries(qvl_read_file(show), entries, problem)) << problem;
                  std::vector<std::string> names;
                  for (const auto& entry : entries)
                      names.push_back(entry.first);
                  EXPECT_EQ(names, (std::vector<std::string>{
                                       "qvl_saved.dmxmappings", "qvl_saved.keyboardmappings",
                                       "qvl_saved.midimappings", "qvl_saved.qvlkeystone2", "qvl_saved.qvlplaylist",
                                       "qvl_saved.qvlpreload", "qvl_saved.qvs", "qvl_saved.timermappings",
                                       "qvl_saved.tuiomappings"}));
                  for (qvl_iobase* device : std::vector<qvl_iobase*>{the_dmx_device, the_midi_device,
                                                                     the_keyboard_device, the_timer_device,
                                                                     the_tuio_device}) {
                      const std::string name = device->mapping_name().utf8_string();
                      SCOPED_TRACE(name);
                      wxString path = wxString::FromUTF8(own);
                      ASSERT_TRUE(device->save_to(path));
                      EXPECT_EQ(entries["qvl_saved." + name], qvl_read_file(path.utf8_string()));
                      EXPECT_NE(entries["qvl_saved." + name].find(packed_menu_receivers.at(name)), std::string::npos);
                  }
                  EXPECT_TRUE(packed_menu_titled(show)) << the_main_frame()->GetTitle();
                  packed_menu_shut_down();
              }),
              0);
}

// Load takes the TUIO device's mappings from a packed show that holds them;
// one of an earlier version, without them, loads and leaves the device's
// lines as they were. The title names each packed show loaded.
TEST(packed_show_menu, load_takes_the_tuio_mappings_and_an_earlier_show_leaves_them)
{
    qvl_temp_resources resources;
    resources.write_settings("config.xml", packed_menu_config());
    const std::string earlier = resources.data_folder() + "/earlier.qvl";
    const std::string current = resources.data_folder() + "/current.qvl";
    const std::vector<std::pair<std::string, std::string>> earlier_entries = {
        {"qvl_saved.qvs", packed_menu_set},
        {"qvl_saved.keyboardmappings", packed_menu_mapping(1, 65, "/qvl/render/zoom")}};
    std::vector<std::pair<std::string, std::string>> current_entries = earlier_entries;
    current_entries.emplace_back("qvl_saved.tuiomappings", packed_menu_mapping(1, 2, "/qvl/render/rotation"));
    resources.write_user_data("earlier.qvl", qvl_packedshow::write_entries(earlier_entries));
    resources.write_user_data("current.qvl", qvl_packedshow::write_entries(current_entries));
    EXPECT_EQ(qvl_run_app([earlier, current] {
                  qvl_set* set = qvl_set::instance();
                  qvl_recorded_log log;
                  wxTEST_DIALOG(qvl_choose_menu_item(*the_main_frame(), packed_menu_load),
                                qvl_expect_file_dialog(wxString::FromUTF8(earlier)));
                  EXPECT_EQ(set->patch_count(), 2u);
                  EXPECT_TRUE(the_keyboard_device->has_lines(1, 65));
                  EXPECT_TRUE(the_tuio_device->has_lines(0, 0)) << "the stored lines stay";
                  EXPECT_FALSE(the_tuio_device->has_lines(1, 2));
                  EXPECT_TRUE(packed_menu_titled(earlier)) << the_main_frame()->GetTitle();

                  wxTEST_DIALOG(qvl_choose_menu_item(*the_main_frame(), packed_menu_load),
                                qvl_expect_file_dialog(wxString::FromUTF8(current)));
                  EXPECT_TRUE(the_tuio_device->has_lines(1, 2)) << "the packed show's lines";
                  EXPECT_FALSE(the_tuio_device->has_lines(0, 0));
                  EXPECT_TRUE(packed_menu_titled(current)) << the_main_frame()->GetTitle();
                  EXPECT_EQ(log.texts(), std::vector<std::string>{});
                  packed_menu_shut_down();
              }),
              0);
}

// A document that checked out but fails to load after all (its unpacked
// file damaged before its frame step, as a request from outside loads
// them) ends the load: the set loaded before it is the packed show's, the
// rest is not, so the show belongs to no file. The title names none, and
// Exit's Save asks where rather than writing the old set's file or the
// packed show.
TEST(packed_show_menu, a_document_that_fails_to_load_after_its_check_leaves_the_title_naming_no_file)
{
    qvl_temp_resources resources;
    resources.write_user_data("old.qvs", "<QuorvelleSet_V2_0><QuorvellePatch_V2_0 title=\"old\"/></QuorvelleSet_V2_0>");
    resources.write_user_data("show.qvl", qvl_packedshow::write_entries({{"qvl_saved.qvs", packed_menu_set},
                                                                          {"qvl_saved.tuiomappings",
                                                                           packed_menu_mapping(1, 2, "/qvl/none")}}));
    const std::string old_set = resources.data_folder() + "/old.qvs";
    const std::string show = resources.data_folder() + "/show.qvl";
    const std::string chosen = resources.data_folder() + "/chosen.qvs";
    const std::string old_text = qvl_read_file(old_set);
    const std::string show_bytes = qvl_read_file(show);
    EXPECT_EQ(qvl_run_app(
                  [show, chosen] {
                      qvl_set* set = qvl_set::instance();
                      ASSERT_TRUE(qvl_editor::instance()->load_in_steps(wxString::FromUTF8(show)));
                      // A thread unpacks the archive and checks its documents;
                      // then each loads in a step of its own, the set first.
                      // Once the set has loaded, the mappings were checked
                      // and wait for their own step.
                      while (set->patch_count() != 2u && qvl_pending_loads::run_next()) {
                      }
                      ASSERT_EQ(set->patch_count(), 2u);
                      wxArrayString unpacked;
                      wxDir::GetAllFiles(private_temp_folder(), &unpacked, "qvl_saved.tuiomappings");
                      ASSERT_EQ(unpacked.size(), 1u);
                      std::ofstream(unpacked[0].utf8_string(), std::ios::trunc) << "<config0><iomapline";
                      qvl_recorded_log log;
                      const std::string failed = "Could not load file, please restart: " + show;
                      ASSERT_TRUE(qvl_run_events_until([&] {
                          const std::vector<std::string> texts = log.texts();
                          return std::find(texts.begin(), texts.end(), failed) != texts.end();
                      }));
                      EXPECT_EQ(set->patch_count(), 2u);
                      EXPECT_FALSE(the_main_frame()->GetTitle().Contains(".qv")) << the_main_frame()->GetTitle();
                      set->delete_patch(set->patch_at(0));
                      wxTEST_DIALOG(the_main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES),
                                    qvl_expect_file_dialog(wxString::FromUTF8(chosen)));
                  },
                  old_set),
              0);
    EXPECT_EQ(qvl_read_file(old_set), old_text);
    EXPECT_EQ(qvl_read_file(show), show_bytes);
    EXPECT_NE(qvl_read_file(chosen).find("title=\"second\""), std::string::npos);
}

// A packed show that cannot be written (its name taken by a folder) is not
// saved: the window title keeps the document the show belongs to, never the
// file the set was written to for the archive.
TEST(packed_show_menu, a_save_that_fails_leaves_the_title)
{
    qvl_temp_resources resources;
    resources.write_user_data("old.qvs", packed_menu_set);
    resources.write_user_data("taken.qvl/inside", "a folder");
    const std::string old_set = resources.data_folder() + "/old.qvs";
    const std::string taken = resources.data_folder() + "/taken.qvl";
    EXPECT_EQ(qvl_run_app(
                  [old_set, taken] {
                      ASSERT_TRUE(packed_menu_titled(old_set)) << the_main_frame()->GetTitle();
                      qvl_recorded_log log;
                      wxTEST_DIALOG(qvl_choose_menu_item(*the_main_frame(), packed_menu_save_as),
                                    qvl_expect_file_dialog(wxString::FromUTF8(taken)));
                      ASSERT_EQ(log.texts().size(), 1u) << ::testing::PrintToString(log.texts());
                      EXPECT_EQ(log.texts()[0].rfind("The packed show could not be written to " + taken, 0), 0u)
                          << log.texts()[0];
                      EXPECT_TRUE(packed_menu_titled(old_set)) << the_main_frame()->GetTitle();
                      packed_menu_shut_down();
                  },
                  old_set),
              0);
}
