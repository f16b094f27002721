// The file cache dialog: its window, the cache modes, the chunk files of the
// cache folder deleted from its tree and the per-file decisions deleted from
// its list.
#include "core/qvl_settings.h"
#include "dialogs/tools/qvl_dialogfilecache.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_gui_resources_test.h"
#include "tests/support/qvl_recorded_log.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/modalhook.h>
#include <wx/testing.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Answers the folder chooser without choosing a folder in it; keeps its title.
class expect_dir_dialog : public wxExpectModalBase<wxDirDialog, expect_dir_dialog> {
public:
    expect_dir_dialog(int answer, wxString* title) : answer_(answer), title_(title) {}

protected:
    // Runs in place of showing the chooser. The method is const, so the title leaves through the
    // pointer rather than through a member of its own.
    int OnInvoked(wxDirDialog* chooser) const override
    {
        *title_ = chooser->GetMessage();
        // Becomes the result of the chooser's ShowModal. No path is set first, so even wxID_OK
        // comes back without a folder having been picked.
        return answer_;
    }

private:
    int answer_;
    // Not owned: the caller's string must live until the chooser has been answered.
    wxString* title_;
};

// Prepares the cache folder and its stored path before a test builds its dialog, because the
// dialog reads both while it is constructed. Files and decisions that a test wants to see listed
// must therefore also exist before that point.
class file_cache_dialog_test : public qvl_gui_resources_test {
protected:
    void SetUp() override
    {
        qvl_gui_resources_test::SetUp();
        // The slash at the end matters: tests append relative names directly, as in cache +
        // "a/__0.qvx", and the root item's text is compared with this exact string.
        cache = resources.cache_folder() + "/";
        fs::create_directories(cache);
        settings_->set_string("/filecache/", "abspath", wxString::FromUTF8(cache));
    }

    // A file with a little content, its folders made.
    static void make_file(const fs::path& file)
    {
        // An ofstream creates a file but no folders, so these have to come first.
        fs::create_directories(file.parent_path());
        // The temporary stream closes at the end of the statement, so the content is written
        // before a dialog looks at the folder.
        std::ofstream(file) << "chunk";
    }

    // The texts of the tree's items below the item, depth first.
    std::vector<std::string> items_below(const wxTreeCtrl& tree, const wxTreeItemId& parent) const
    {
        std::vector<std::string> texts;
        // The cookie holds the position among the children of one parent. Each level of the
        // recursion needs its own, or the inner walk would disturb the outer one.
        wxTreeItemIdValue cookie;
        for (wxTreeItemId item = tree.GetFirstChild(parent, cookie); item.IsOk();
             item = tree.GetNextChild(parent, cookie)) {
            // An item goes in before its children, and the parent itself is left out. A cache
            // holding only real/__0.qvx gives two texts, the path of "real" and then that of its
            // file.
            texts.push_back(tree.GetItemText(item).utf8_string());
            for (const std::string& below : items_below(tree, item))
                texts.push_back(below);
        }
        return texts;
    }

    // The item of the path, found below the root.
    wxTreeItemId item_of(const wxTreeCtrl& tree, const std::string& path, wxTreeItemId parent = {}) const
    {
        // An invalid id means "start at the root". The recursion passes valid items only, so it
        // does not start over. The tree must still have a root here.
        if (!parent.IsOk())
            parent = tree.GetRootItem();
        wxTreeItemIdValue cookie;
        for (wxTreeItemId item = tree.GetFirstChild(parent, cookie); item.IsOk();
             item = tree.GetNextChild(parent, cookie)) {
            // Only children are compared, so the root's own path is not found; delete_items
            // handles that case itself.
            if (tree.GetItemText(item).utf8_string() == path)
                return item;
            if (wxTreeItemId found = item_of(tree, path, item); found.IsOk())
                return found;
        }
        // An invalid id says that nothing matched, which callers check with IsOk().
        return {};
    }

    // Sends the button's event straight to the dialog, without a pointer and without regard to
    // whether the button is enabled. The handler has finished when this returns, so results can be
    // checked on the next line.
    static void press(qvl_dialogfilecache& dialog, int button)
    {
        wxCommandEvent event(wxEVT_BUTTON, button);
        event.SetEventObject(dialog.FindWindow(button));
        dialog.GetEventHandler()->ProcessEvent(event);
    }

    // Selects the items of the paths (the root for the cache folder) and
    // presses "Delete".
    void delete_items(qvl_dialogfilecache& dialog, const std::vector<std::string>& paths) const
    {
        wxTreeCtrl& tree = *dialog.cached_media_tree;
        // Drops any selection left from before, so that only the given paths are deleted.
        tree.UnselectAll();
        for (const std::string& path : paths) {
            const wxTreeItemId item = path == cache ? tree.GetRootItem() : item_of(tree, path);
            // A failed assertion returns from this helper only: "Delete" is not pressed, but the
            // calling test carries on.
            ASSERT_TRUE(item.IsOk()) << path;
            tree.SelectItem(item);
        }
        press(dialog, qvl_dialogfilecache::id_delete_cached);
    }

    // Stores the per-file decisions as the media code leaves them.
    void store_decisions(const std::string& decisions)
    {
        // The wrapper gives the text a single root, so several decisions can be passed as
        // siblings. The parsed elements belong to this local document and end with it.
        TiXmlDocument parsed;
        parsed.Parse(("<mediafilesettings>" + decisions + "</mediafilesettings>").c_str());
        settings_->set_children("/media/mediafilesettings/", *parsed.RootElement());
    }

    std::string cache;
    // The settings that the dialog uses too: what a test stores here shows in the dialog, and what
    // the dialog stores can be read back.
    qvl_use<qvl_settings> settings_;
};

} // namespace

TEST_F(file_cache_dialog_test, its_own_title_size_and_pages)
{
    // The title passed in differs from the expected one, which shows that the dialog sets its own.
    qvl_dialogfilecache dialog(nullptr, wxID_ANY, "File Cache Settings");
    EXPECT_EQ(dialog.GetTitle(), "Cache and File Settings");
    EXPECT_EQ(dialog.GetSize(), wxSize(800, 500));
    std::vector<std::string> titles;
    for (size_t page = 0; page < dialog.notebook->GetPageCount(); ++page)
        titles.push_back(dialog.notebook->GetPageText(page).utf8_string());
    EXPECT_EQ(titles, (std::vector<std::string>{"Cache Path", "Cache Management", "File Specific Settings"}));
    EXPECT_EQ(dialog.cache_mode_radiobox->GetSelection(), 0);
    EXPECT_EQ(dialog.cached_media_tree->GetItemText(dialog.cached_media_tree->GetRootItem()).utf8_string(), cache);
}

TEST_F(file_cache_dialog_test, each_mode_enables_its_controls_and_shows_its_folder)
{
    // A decoy: mode 1 has to show "cache", the value read from "relpath" at the end, and not this
    // folder.
    settings_->set_string("/filecache/", "relative", "/elsewhere/");
    struct mode_case {
        int mode;
        bool field;
        bool chooser;
        std::string shown;
    };
    const mode_case cases[] = {
        {0, false, false, ""},
        {1, true, false, "cache"},
        {2, true, true, cache},
    };
    qvl_dialogfilecache dialog(nullptr, wxID_ANY, "");
    for (const mode_case& row : cases) {
        // Put back before each mode, so a handler that leaves the field alone fails. Mode 0 must
        // empty it.
        dialog.cache_folder_text->SetValue("typed");
        // SetSelection sends no event, hence the direct call of the handler below.
        dialog.cache_mode_radiobox->SetSelection(row.mode);
        wxCommandEvent event;
        dialog.on_cache_mode(event);
        EXPECT_EQ(dialog.cache_folder_text->IsEnabled(), row.field) << row.mode;
        EXPECT_EQ(dialog.choose_folder_button->IsEnabled(), row.chooser) << row.mode;
        EXPECT_EQ(dialog.cached_media_tree->IsEnabled(), row.chooser) << row.mode;
        EXPECT_TRUE(dialog.delete_cache_button->IsEnabled()) << row.mode;
        EXPECT_EQ(dialog.cache_folder_text->GetValue().utf8_string(), row.shown) << row.mode;
    }
    // The default "x" differs from the expected value, so a key that was not stored fails the
    // check.
    EXPECT_EQ(settings_->get_string("/filecache/", "relpath", "x"), "cache") << "the folder the media read";
}

TEST_F(file_cache_dialog_test, a_folder_item_deletes_only_its_chunk_files)
{
    make_file(cache + "a/__0.qvx");
    make_file(cache + "a/.hidden/__50.qvx");
    make_file(cache + "a/notes.txt");
    make_file(cache + "b/__0.qvx");
    qvl_dialogfilecache dialog(nullptr, wxID_ANY, "");
    const wxTreeCtrl& tree = *dialog.cached_media_tree;
    const std::vector<std::string> before = items_below(tree, tree.GetRootItem());
    // Folders whose names start with a dot are searched as well, while notes.txt gets no item
    // because it is no chunk file.
    EXPECT_NE(std::find(before.begin(), before.end(), cache + "a/.hidden/__50.qvx"), before.end());
    EXPECT_EQ(std::find(before.begin(), before.end(), cache + "a/notes.txt"), before.end());

    delete_items(dialog, {cache + "a"});
    EXPECT_FALSE(fs::exists(cache + "a/__0.qvx"));
    EXPECT_FALSE(fs::exists(cache + "a/.hidden/__50.qvx"));
    EXPECT_TRUE(fs::exists(cache + "a/notes.txt"));
    EXPECT_TRUE(fs::exists(cache + "b/__0.qvx"));
    const std::vector<std::string> after = items_below(tree, tree.GetRootItem());
    // The item goes although the folder stays on disk with notes.txt in it: without chunk files
    // there is nothing left to list.
    EXPECT_EQ(std::find(after.begin(), after.end(), cache + "a"), after.end());
    EXPECT_NE(std::find(after.begin(), after.end(), cache + "b/__0.qvx"), after.end());

    delete_items(dialog, {cache});
    EXPECT_FALSE(fs::exists(cache + "b/__0.qvx"));
    EXPECT_TRUE(fs::exists(cache + "b")) << "folders below stay";
    EXPECT_FALSE(tree.GetRootItem().IsOk()) << "the tree is empty";
}

TEST_F(file_cache_dialog_test, a_link_outside_is_neither_listed_nor_emptied)
{
    const std::string outside = resources.folder() + "/outside/";
    make_file(outside + "__0.qvx");
    make_file(outside + "file/__50.qvx");
    make_file(cache + "real/__0.qvx");
    // Four kinds of link: a folder link at the top, one further down, a link to a single chunk
    // file, and one back to the cache itself, which would lead a search that follows links round
    // in circles.
    fs::create_directory_symlink(outside, cache + "linked");
    fs::create_directory_symlink(outside, cache + "real/loop_outside");
    fs::create_symlink(outside + "file/__50.qvx", cache + "real/__50.qvx");
    fs::create_directory_symlink(cache, cache + "real/loop");

    qvl_dialogfilecache dialog(nullptr, wxID_ANY, "");
    const wxTreeCtrl& tree = *dialog.cached_media_tree;
    // The whole list is compared, so an item for any of the links would fail here.
    EXPECT_EQ(items_below(tree, tree.GetRootItem()),
              (std::vector<std::string>{cache + "real", cache + "real/__0.qvx"}));
    delete_items(dialog, {cache});
    EXPECT_FALSE(fs::exists(cache + "real/__0.qvx"));
    EXPECT_TRUE(fs::exists(outside + "__0.qvx"));
    EXPECT_TRUE(fs::exists(outside + "file/__50.qvx"));
    // is_symlink looks at the link and not at its target, so this shows that the link itself was
    // left in place.
    EXPECT_TRUE(fs::is_symlink(cache + "real/__50.qvx"));
}

TEST_F(file_cache_dialog_test, a_file_that_cannot_be_deleted_keeps_its_item_with_one_error)
{
    make_file(cache + "locked/__0.qvx");
    make_file(cache + "locked/__50.qvx");
    make_file(cache + "open/__0.qvx");
    // An ordinary user reaches the cache but cannot write in "locked".
    for (fs::path above = fs::path(cache).parent_path(); above != "/tmp" && above != "/";
         above = above.parent_path())
        fs::permissions(above, fs::perms::all);
    fs::permissions(cache + "open", fs::perms::all);
    // Deleting a file needs write permission on its folder, not on the file. With the files open
    // to all, only the folder's rights decide the outcome.
    for (const char* file : {"locked/__0.qvx", "locked/__50.qvx", "open/__0.qvx"})
        fs::permissions(cache + file, fs::perms::all);
    // Reading and entering stay allowed, so the chunk files can be listed but not removed.
    fs::permissions(cache + "locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const std::string cache_folder = cache;
    // Giving up root's rights cannot be undone within a process, so this happens in a child and
    // later tests keep theirs. Changes to the files remain visible to the checks after it.
    const int result = qvl_run_in_child([this, cache_folder] {
        qvl_dialogfilecache dialog(nullptr, wxID_ANY, "");
        // Root may write anywhere: take an ordinary user's rights first.
        if (geteuid() == 0) {
            ASSERT_EQ(setuid(65534), 0);
        }
        // Starts after the dialog is built, so only lines logged from the deletion on are counted.
        qvl_recorded_log log;
        delete_items(dialog, {cache_folder + "locked", cache_folder + "open"});
        const wxTreeCtrl& tree = *dialog.cached_media_tree;
        EXPECT_TRUE(item_of(tree, cache_folder + "locked").IsOk()) << "its item stays";
        EXPECT_FALSE(item_of(tree, cache_folder + "open").IsOk());
        ASSERT_EQ(log.lines.size(), 1u);
        // Two files fail but one line is expected. The text stops at "__" because either of them
        // may be the one named.
        EXPECT_TRUE(log.lines[0].Contains(wxString::FromUTF8(cache_folder + "locked/__"))) << log.lines[0];
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(fs::exists(cache + "locked/__0.qvx"));
    EXPECT_TRUE(fs::exists(cache + "locked/__50.qvx"));
    EXPECT_FALSE(fs::exists(cache + "open/__0.qvx"));
}

TEST_F(file_cache_dialog_test, opening_writes_the_settings_as_the_store_saves_them)
{
    store_decisions("<_v_a_mov filename=\"/v/a.mov\" internal_externalcodec=\"internal\"/>");
    // Set without a save, so finding it in the file below shows that opening the dialog wrote it.
    settings_->set_int("/performance/", "framerate", 30);
    qvl_dialogfilecache dialog(nullptr, wxID_ANY, "");
    const std::string written = resources.read_settings("config.xml");
    EXPECT_NE(written.find("framerate=\"30\""), std::string::npos) << written;
    EXPECT_NE(written.find("filename=\"/v/a.mov\""), std::string::npos) << written;
    settings_->save();
    EXPECT_EQ(resources.read_settings("config.xml"), written);
}

TEST_F(file_cache_dialog_test, a_row_without_filename_deletes_only_itself)
{
    // The middle entry has no filename and is listed with an empty first column, so its name
    // cannot tell which decision to delete.
    store_decisions("<_v_a_mov filename=\"/v/a.mov\" internal_externalcodec=\"internal\"/>"
                    "<broken internal_externalcodec=\"external\"/>"
                    "<_v_b_mov filename=\"/v/B.mov\" internal_externalcodec=\"external\"/>");
    qvl_dialogfilecache dialog(nullptr, wxID_ANY, "");
    wxListCtrl& list = *dialog.file_settings_list;
    ASSERT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.GetItemText(0, 0), "/v/a.mov");
    EXPECT_EQ(list.GetItemText(1, 0), "");
    EXPECT_EQ(list.GetItemText(1, 1), "external");

    list.SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    press(dialog, qvl_dialogfilecache::id_delete_file_settings);
    ASSERT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(list.GetItemText(0, 0), "/v/a.mov");
    EXPECT_EQ(list.GetItemText(1, 0), "/v/B.mov");

    // The rows have moved up: index 1 is now B.mov. A row still tied to its old position would
    // delete the wrong decision.
    list.SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    press(dialog, qvl_dialogfilecache::id_delete_file_settings);
    ASSERT_EQ(list.GetItemCount(), 1);
    EXPECT_EQ(list.GetItemText(0, 0), "/v/a.mov");
    EXPECT_EQ(resources.read_settings("config.xml").find("B.mov"), std::string::npos) << "written at once";
}

TEST_F(file_cache_dialog_test, a_cancelled_or_empty_folder_choice_keeps_the_stored_folder)
{
    qvl_dialogfilecache dialog(nullptr, wxID_ANY, "");
    for (const int answer : {wxID_CANCEL, wxID_OK}) {
        wxString title;
        // Fails as well if pressing the button opens no chooser.
        wxTEST_DIALOG(press(dialog, qvl_dialogfilecache::id_choose_folder), expect_dir_dialog(answer, &title));
        EXPECT_EQ(title, "Select a new cache directory");
        EXPECT_EQ(settings_->get_string("/filecache/", "abspath", "").utf8_string(), cache) << answer;
    }
}
