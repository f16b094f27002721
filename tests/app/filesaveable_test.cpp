/*
 * Checks how a saveable object picks, remembers and keeps its file across loads, saves and
 * cancelled or failed attempts. A small text document stands for the real content, and file
 * dialogs are answered by expectations that choose a path, cancel, or note the starting folder.
 * The fixture gives each test temporary resources and settings, and the tests compare the current
 * file, the untitled mark and the bytes on disk. A new document starts from the last file used
 * under the same name, so the order of documents inside a test matters.
 */
#include "core/qvl_filesaveable.h"
#include "core/qvl_resources.h"
#include "core/qvl_settings.h"
#include "tests/support/qvl_dialog_counter.h"
#include "tests/support/qvl_expect_file_dialog.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_files.h"
#include "tests/support/qvl_test_gui.h"

#include <gtest/gtest.h>
#include <wx/filedlg.h>
#include <wx/testing.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// A set-like document: its content is one text, written and read as it is;
// a file holding "broken" does not load, and no save succeeds while the
// disk is marked full.
class text_document : public qvl_filesaveable {
public:
    text_document() : qvl_filesaveable("testdoc", "*.qvs", "Please Select a Test File") {}

    bool save_file(const wxFileName& file_name) override
    {
        // Fails before the stream is opened, so a refused save neither creates nor truncates the
        // target file.
        if (disk_full)
            return false;
        std::ofstream out(file_name.GetFullPath().utf8_string(), std::ios::binary);
        out << content;
        return static_cast<bool>(out);
    }
    bool load_file(const wxFileName& file_name) override
    {
        std::ifstream in(file_name.GetFullPath().utf8_string(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        // The stream is in a failed state when the file could not be opened. The content is
        // replaced only after this check, so a failed load leaves the earlier text; an empty file
        // loads as an empty text.
        if (!in || text.str() == "broken")
            return false;
        content = text.str();
        return true;
    }

    std::string content;
    bool disk_full = false;
};

// Notes the folder a file dialog opens in and cancels it.
class folder_noted : public wxExpectModalBase<wxFileDialog> {
public:
    // Keeps a reference, so the caller's string must outlive the expectation. OnInvoked is const
    // but can still write through it.
    explicit folder_noted(wxString& folder) : folder_(folder) {}

protected:
    int OnInvoked(wxFileDialog* dialog) const override
    {
        folder_ = dialog->GetDirectory();
        return wxID_CANCEL;
    }

private:
    wxString& folder_;
};

class filesaveable_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        qvl_test_gui();
        // The write helper opens files directly and creates no folders, so the data folder has to
        // exist before a test uses it.
        std::filesystem::create_directories(resources.data_folder());
    }

    // The user's files lie in the user's data folder.
    std::string path(const std::string& name) const { return resources.data_folder() + "/" + name; }
    std::string read(const std::string& name) const { return qvl_read_file(path(name)); }
    void write(const std::string& name, const std::string& text) const
    {
        std::ofstream(path(name), std::ios::binary) << text;
    }

    // Declared before the settings, so the temporary resources are set up first and are removed
    // only after the settings are gone.
    qvl_temp_resources resources;
    qvl_use<qvl_settings> settings;
};

} // namespace

TEST_F(filesaveable_test, the_save_dialog_appends_the_extension_unless_it_ends_the_path)
{
    struct name_case {
        std::string chosen, expected;
    };
    // Only an extension at the very end counts: "shows.qvs.d/show" has it in a folder name and
    // "x.qvs.bak" has it in the middle, so both get ".qvs" appended.
    const name_case cases[] = {
        {"show", "show.qvs"},
        {"show.qvs", "show.qvs"},
        {"shows.qvs.d/show", "shows.qvs.d/show.qvs"},
        {"x.qvs.bak", "x.qvs.bak.qvs"},
    };
    wxFileName::Mkdir(wxString::FromUTF8(path("shows.qvs.d")));
    for (const name_case& each : cases) {
        // A new document for each case keeps the file chosen in one case from being the current
        // file object of the next.
        text_document document;
        wxTEST_DIALOG(EXPECT_TRUE(document.choose_file(false, true)),
                      qvl_expect_file_dialog(wxString::FromUTF8(path(each.chosen))));
        EXPECT_EQ(document.current_file().GetFullPath().utf8_string(), path(each.expected)) << each.chosen;
    }
    // Not const, because save_to writes the completed path back into it.
    wxString target = wxString::FromUTF8(path("a.qvs.d/part"));
    text_document document;
    wxFileName::Mkdir(wxString::FromUTF8(path("a.qvs.d")));
    document.content = "part";
    EXPECT_TRUE(document.save_to(target));
    EXPECT_EQ(target.utf8_string(), path("a.qvs.d/part.qvs")) << "the caller's text changes too";
    EXPECT_EQ(read("a.qvs.d/part.qvs"), "part");
    // Unlike save and save_as, save_to writes a file without making it the document's own.
    EXPECT_TRUE(document.is_untitled()) << "save_to leaves the untitled mark";
}

TEST_F(filesaveable_test, the_dialog_opens_at_the_stored_position_kept_on_the_display)
{
    struct position_case {
        int x, y, width, height;
        wxPoint expected;
    };
    // The position is held at least 100 pixels from the right and bottom edges: x 1250 becomes
    // 1280 - 100 = 1180, and y 990 becomes 1024 - 100 = 924. A position inside those limits stays
    // as stored.
    const position_case cases[] = {
        {10, 10, 1280, 1024, wxPoint(10, 10)},
        {1250, 40, 1280, 1024, wxPoint(1180, 40)},
        {30, 990, 1280, 1024, wxPoint(30, 924)},
    };
    // Nothing is stored under this name, so the default of (10, 10) is returned.
    EXPECT_EQ(qvl_filesaveable::dialog_position("first", wxSize(1280, 1024)), wxPoint(10, 10))
        << "first run";
    for (const position_case& each : cases) {
        // The keys are the object's name followed by "posx" and "posy", so objects of different
        // names keep separate positions.
        settings->set_int("filedialogproperties", "testdocposx", each.x);
        settings->set_int("filedialogproperties", "testdocposy", each.y);
        EXPECT_EQ(qvl_filesaveable::dialog_position("testdoc", wxSize(each.width, each.height)),
                  each.expected);
    }
}

TEST_F(filesaveable_test, a_new_object_of_the_same_name_starts_with_the_last_file)
{
    const wxString show = wxString::FromUTF8(path("show.qvs"));
    {
        // The block destroys this document before the next one is made, so the last file has to be
        // remembered outside the object.
        text_document document;
        EXPECT_EQ(document.current_file().GetFullPath(), "") << "first run";
        document.content = "one";
        wxTEST_DIALOG(EXPECT_TRUE(document.save(true)), qvl_expect_file_dialog(show));
        EXPECT_FALSE(document.is_untitled());
    }
    text_document again;
    EXPECT_EQ(again.current_file().GetFullPath(), show);
    // The remembered file is only a suggestion: the new object has neither loaded nor saved it, so
    // it stays untitled and must not overwrite it unasked.
    EXPECT_TRUE(again.is_untitled());
    again.content = "two";
    // The first save of an untitled object asks, preset to the last file.
    wxTEST_DIALOG(EXPECT_TRUE(again.save(true)), qvl_expect_file_dialog(show));
    again.content = "three";
    {
        // The hook has no expectations, so a modal dialog opened by this save would be reported as
        // a failure.
        wxTestingModalHook no_dialog(__FILE__, __LINE__, "titled save");
        EXPECT_TRUE(again.save(true));
        no_dialog.CheckUnmetExpectations();
    }
    EXPECT_EQ(read("show.qvs"), "three");
    wxRemoveFile(show);
    // A deleted file makes save ask again.
    wxTEST_DIALOG(EXPECT_TRUE(again.save(true)),
                  qvl_expect_file_dialog(wxString::FromUTF8(path("other.qvs"))));
}

TEST_F(filesaveable_test, a_failed_load_keeps_the_earlier_file_for_the_next_save)
{
    write("good.qvs", "good");
    write("bad.qvs", "broken");
    text_document document;
    // The good file becomes the current one here; both ways of loading the bad file, by path and
    // by dialog, must then leave it in place.
    ASSERT_TRUE(document.load_from(wxString::FromUTF8(path("good.qvs"))));
    EXPECT_FALSE(document.load_from(wxString::FromUTF8(path("bad.qvs"))));
    wxTEST_DIALOG(EXPECT_FALSE(document.load_with_dialog()),
                  qvl_expect_file_dialog(wxString::FromUTF8(path("bad.qvs"))));
    EXPECT_EQ(document.current_file().GetFullPath().utf8_string(), path("good.qvs"));
    document.content = "edited";
    // Writes without a dialog to good.qvs, since the document is still titled with it.
    EXPECT_TRUE(document.save(true));
    EXPECT_EQ(read("good.qvs"), "edited");
    EXPECT_EQ(read("bad.qvs"), "broken") << "the file that failed to load is left alone";

    text_document untitled;
    EXPECT_FALSE(untitled.load_from(wxString::FromUTF8(path("bad.qvs"))));
    // A failed load must not clear the mark either, or the next save would go to a file without
    // asking.
    EXPECT_TRUE(untitled.is_untitled());
}

TEST_F(filesaveable_test, load_from_a_missing_path_asks_and_a_cancel_loads_nothing)
{
    text_document document;
    // The path does not exist, so load_from falls back to the file dialog; cancelling it makes the
    // whole load fail.
    wxTEST_DIALOG(EXPECT_FALSE(document.load_from(wxString::FromUTF8(path("missing.qvs")))),
                  wxExpectDismissableModal<wxFileDialog>(wxID_CANCEL));
    EXPECT_TRUE(document.is_untitled());
    write("found.qvs", "found");
    wxTEST_DIALOG(EXPECT_TRUE(document.load_from(wxString::FromUTF8(path("missing.qvs")))),
                  qvl_expect_file_dialog(wxString::FromUTF8(path("found.qvs"))));
    EXPECT_EQ(document.content, "found");
}

// The shipped files are only read: a document loaded from one asks where to
// save, in the user's data folder, and the shipped file stays as it was.
TEST_F(filesaveable_test, saving_a_shipped_file_asks_in_the_users_data_folder)
{
    resources.write("demo/shipped.qvs", "shipped");
    text_document document;
    ASSERT_TRUE(document.load_from(wxString::FromUTF8(resources.folder() + "/demo/shipped.qvs")));
    // The document counts as titled, so the question asked by the save below comes from where the
    // file lies and not from a missing title.
    EXPECT_FALSE(document.is_untitled());
    document.content = "edited";
    wxString folder;
    // The dialog is cancelled after its folder is noted, so this save returns false and writes
    // nothing.
    wxTEST_DIALOG(EXPECT_FALSE(document.save(true)), folder_noted(folder));
    EXPECT_EQ(folder.utf8_string(), resources.data_folder() + "/");
    wxTEST_DIALOG(EXPECT_TRUE(document.save(true)), qvl_expect_file_dialog(wxString::FromUTF8(path("mine.qvs"))));
    EXPECT_EQ(read("mine.qvs"), "edited");
    EXPECT_EQ(resources.read("demo/shipped.qvs"), "shipped");
}

// A document's dialog starts where its file lies, and in the user's data
// folder while it has none or once that folder is gone: never in the
// process's current folder.
TEST_F(filesaveable_test, the_dialog_starts_beside_the_current_file_or_in_the_data_folder)
{
    std::filesystem::create_directories(path("elsewhere"));
    text_document document;
    wxString folder;
    wxTEST_DIALOG(EXPECT_FALSE(document.save_as()), folder_noted(folder));
    EXPECT_EQ(qvl_folder_name(folder), resources.data_folder()) << "untitled";
    wxTEST_DIALOG(EXPECT_TRUE(document.save_as()), qvl_expect_file_dialog(wxString::FromUTF8(path("elsewhere/a.qvs"))));
    // The save before this one made elsewhere/a.qvs the current file, so the dialog now opens in
    // that folder.
    wxTEST_DIALOG(EXPECT_FALSE(document.save_as()), folder_noted(folder));
    EXPECT_EQ(qvl_folder_name(folder), path("elsewhere"));
    // The current file still names this folder, but it no longer exists. The load dialog used next
    // must fall back just as a save dialog would.
    std::filesystem::remove_all(path("elsewhere"));
    wxTEST_DIALOG(EXPECT_FALSE(document.load_with_dialog()), folder_noted(folder));
    EXPECT_EQ(qvl_folder_name(folder), resources.data_folder()) << "its folder gone";
}

// Save as titles the document with the file it wrote, so that the next Save
// writes there without asking; a Save as that fails leaves the document with
// the file and the mark it had, so that the next Save cannot go to a file
// that holds nothing of it.
TEST_F(filesaveable_test, save_as_takes_the_new_file_only_once_it_is_written)
{
    const wxString first = wxString::FromUTF8(path("first.qvs"));
    text_document document;
    document.content = "one";
    wxTEST_DIALOG(EXPECT_TRUE(document.save_as()), qvl_expect_file_dialog(first));
    EXPECT_FALSE(document.is_untitled());
    document.content = "two";
    {
        qvl_dialog_counter dialogs;
        EXPECT_TRUE(document.save(true));
        EXPECT_EQ(dialogs.count, 0) << "Save after Save as asks for no file";
    }
    EXPECT_EQ(read("first.qvs"), "two");

    // The dialog is still answered with a path; the failure comes afterwards, when the file is
    // written.
    document.disk_full = true;
    wxTEST_DIALOG(EXPECT_FALSE(document.save_as()),
                  qvl_expect_file_dialog(wxString::FromUTF8(path("second.qvs"))));
    // Had second.qvs been taken over before writing, the plain save below would go there instead
    // of to first.qvs.
    EXPECT_EQ(document.current_file().GetFullPath(), first);
    EXPECT_FALSE(document.is_untitled());
    document.disk_full = false;
    document.content = "three";
    EXPECT_TRUE(document.save(true));
    EXPECT_EQ(read("first.qvs"), "three");
    EXPECT_FALSE(std::filesystem::exists(path("second.qvs")));

    text_document untitled;
    // Compared with its own earlier value and not with an empty path, because a new document
    // starts with the last file used under its name.
    const wxString before = untitled.current_file().GetFullPath();
    untitled.disk_full = true;
    wxTEST_DIALOG(EXPECT_FALSE(untitled.save_as()),
                  qvl_expect_file_dialog(wxString::FromUTF8(path("third.qvs"))));
    EXPECT_TRUE(untitled.is_untitled());
    EXPECT_EQ(untitled.current_file().GetFullPath(), before);
}
