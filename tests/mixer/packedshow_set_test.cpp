// The editor's packed show with the real set: saved, loaded and refused as
// the File menu's Save as and Load do it.
#include "tests/mixer/packed_archive.h"
#include "tests/mixer/patch_fixture.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_test_files.h"

#include "core/qvl_private_tempfolder.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_packedshow.h"
#include "mixer/qvl_patch.h"
#include "mixer/qvl_set.h"

#include <wx/dir.h>
#include <wx/filefn.h>

#include <fstream>
#include <memory>

namespace {

class packedshow_set_test : public qvl_patch_test {
protected:
    void SetUp() override
    {
        qvl_patch_test::SetUp();
        build_show(2);
        show_colour(0, 0, {255, 0, 0, 255});
        show_colour(1, 0, {0, 0, 255, 255});
        mix_tracks();
        wxString offered;
        for (const char* title : {"intro", "finale"})
            wxTEST_DIALOG(set->create_patch(2), wxExpectModal<wxTextEntryDialog>(offered, title));
        ASSERT_EQ(set->patch_count(), 2u);
    }

    std::vector<std::string> titles() const
    {
        std::vector<std::string> result;
        for (const qvl_ptr<qvl_patch>& patch : set->patches())
            result.push_back(patch->title().utf8_string());
        return result;
    }

    // The set file as the set itself writes it.
    std::string own_set_file()
    {
        wxString path = resources->folder() + "/own";
        EXPECT_TRUE(set->save_to(path));
        return qvl_read_file(path.utf8_string());
    }

    wxString folder() const { return resources->folder() + "/"; }
};

TEST_F(packedshow_set_test, a_saved_show_holds_the_set_file_and_loads_back_to_the_same_set)
{
    wxString show = folder() + "show";
    ASSERT_TRUE(editor->save_to(show));
    EXPECT_EQ(show, folder() + "show.qvl");
    const std::string archive = qvl_read_file(show.utf8_string());
    EXPECT_EQ(entry_names(archive),
              (std::vector<std::string>{"qvl_saved.qvs", "qvl_saved.qvlpreload", "qvl_saved.qvlkeystone2"}))
        << "only the objects that exist";
    std::map<std::string, std::string> entries;
    wxString problem;
    ASSERT_TRUE(qvl_packedshow::read_entries(archive, entries, problem)) << problem;
    const std::string set_file = own_set_file();
    EXPECT_EQ(entries["qvl_saved.qvs"], set_file);
    EXPECT_EQ(leftovers(wxGetCwd()), 0u);
    EXPECT_EQ(leftovers(private_temp_folder()), 0u);
    EXPECT_EQ(leftovers(wxFileName::GetTempDir(), wxDIR_FILES), 0u);

    set->clear();
    ASSERT_EQ(set->patch_count(), 0u);
    ASSERT_TRUE(editor->load_from(show));
    EXPECT_EQ(titles(), (std::vector<std::string>{"intro", "finale"}));
    EXPECT_EQ(own_set_file(), set_file);
    EXPECT_EQ(leftovers(private_temp_folder()), 0u);
    EXPECT_EQ(editor->current_file().GetFullPath(), show);
}

TEST_F(packedshow_set_test, a_file_that_is_no_show_keeps_the_patches_and_one_without_a_set_clears_them)
{
    const wxString text_file = folder() + "x.qvl";
    std::ofstream(text_file.utf8_string()) << "a text file\n";
    {
        qvl_recorded_log log;
        EXPECT_FALSE(editor->load_from(text_file));
        EXPECT_EQ(log.lines.size(), 1u);
    }
    EXPECT_EQ(titles(), (std::vector<std::string>{"intro", "finale"}));

    // A set entry that is no set leaves the open set too.
    const wxString broken = folder() + "broken.qvl";
    std::ofstream(broken.utf8_string(), std::ios::binary)
        << qvl_packedshow::write_entries({{"qvl_saved.qvs", "<NoSet/>"}});
    {
        qvl_recorded_log log;
        EXPECT_FALSE(editor->load_from(broken));
        EXPECT_FALSE(log.lines.empty());
    }
    EXPECT_EQ(titles(), (std::vector<std::string>{"intro", "finale"}));

    const wxString without_set = folder() + "empty.qvl";
    std::ofstream(without_set.utf8_string(), std::ios::binary)
        << qvl_packedshow::write_entries({{"qvl_saved.dmxmappings", "mapping"}});
    EXPECT_TRUE(editor->load_from(without_set));
    EXPECT_EQ(set->patch_count(), 0u);
}

// A packed show is checked whole before the open show goes: a document
// that the show's keystone editor refuses, after a set that would load, and
// a set with numbers no set holds (the demo set of one that blacked out the
// output) leave the open set, its file and the window's document as they
// were, and the message names the packed show and its document.
TEST_F(packedshow_set_test, a_damaged_document_or_set_leaves_the_open_show_and_names_the_packed_show)
{
    const std::string other_set = "<QuorvelleSet_V2_0><QuorvellePatch_V2_0 title=\"a\"/>"
                                  "<QuorvellePatch_V2_0 title=\"b\"/></QuorvelleSet_V2_0>";
    const std::string good_layout = "<QuorvelleKeystone2File Version=\"2008\"/>";
    const struct {
        const char* name;
        std::string set_entry;
        std::string layout_entry;
        std::string message_end;
    } cases[] = {
        {"a layout of an unknown version", other_set, "<QuorvelleKeystone2File Version=\"-7\"/>",
         "qvl_saved.qvlkeystone2 cannot be read: its version \"-7\" is none this program knows (1 to 2008)"},
        {"a set beyond its numbers", qvl_source_file("fuzz/corpus/set_fuzz/out_of_range.qvs"), good_layout,
         "qvl_saved.qvs cannot be read: the number loval=\"1e+30\" of Slider lies outside what a set can hold "
         "(-1000000 to 1000000)"},
    };
    const wxString show_before = editor->current_file().GetFullPath();
    const std::string set_before = own_set_file();
    const wxString set_file_before = set->current_file().GetFullPath();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString show = folder() + "damaged.qvl";
        std::ofstream(show.utf8_string(), std::ios::binary)
            << qvl_packedshow::write_entries({{"qvl_saved.qvs", c.set_entry}, {"qvl_saved.qvlkeystone2", c.layout_entry}});
        qvl_recorded_log log;
        EXPECT_FALSE(editor->load_from(show));
        EXPECT_EQ(log.texts(), std::vector<std::string>{"The packed show " + show.utf8_string() +
                                                        " was not loaded, as its document " + c.message_end});
        EXPECT_EQ(titles(), (std::vector<std::string>{"intro", "finale"}));
        EXPECT_EQ(own_set_file(), set_before);
        EXPECT_EQ(set->current_file().GetFullPath(), set_file_before);
        EXPECT_EQ(editor->current_file().GetFullPath(), show_before) << "the packed show that failed is not taken";
        EXPECT_EQ(leftovers(private_temp_folder()), 0u);
    }
}

} // namespace
