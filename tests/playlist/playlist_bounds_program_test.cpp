// The largest grid the settings allow, in the whole program as an operator
// sets it: typed into Settings > Windows, it gives the playlist's page at the
// next start; an inserted row of it goes back with Undo, and the playlist is
// saved with "Save Playlist" and with the packed show, and each loads back.
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "dialogs/preferences/qvl_dialogwindows.h"
#include "mixer/qvl_editor.h"
#include "playlist/qvl_playlist.h"
#include "playlist/qvl_playlistcontainer.h"
#include "playlist/qvl_playlistitem.h"
#include "playlist/qvl_playlistitem_menu.h"
#include "playlist/qvl_playlistrowcomment.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_control_pointer.h"
#include "tests/support/qvl_expect_file_dialog.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_gui.h"

#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/spinctrl.h>

#include <string>

namespace {

// The grid of the issue: ten columns of 800 rows, whose file holds more
// than 250,000 elements and attributes.
const int issue_grid_columns = 10;
const int issue_grid_rows = 800;

qvl_playlist& bounds_playlist()
{
    return dynamic_cast<qvl_playlist&>(*qvl_editor::instance()->playlist());
}

qvl_dialogwindows* bounds_windows_dialog()
{
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* dialog = dynamic_cast<qvl_dialogwindows*>(window); dialog && dialog->IsModal())
            return dialog;
    }
    return nullptr;
}

// Run 1: the grid typed into Settings > Windows, page "Preload/Playlist",
// which makes new playlists, and the playlist cleared into it (a start
// brings back the last playlist in its own grid).
void bounds_set_the_grid()
{
    the_main_frame()->CallAfter([] {
        qvl_dialogwindows* dialog = nullptr;
        ASSERT_TRUE(qvl_run_events_until([&dialog] { return (dialog = bounds_windows_dialog()) != nullptr; }));
        dialog->notebook->SetSelection(static_cast<size_t>(dialog->notebook->FindPage(dialog->panel_preload_playlist)));
        ASSERT_TRUE(qvl_run_events_until([dialog] { return dialog->spin_playlist_rows->IsShownOnScreen(); }));
        qvl_pointer_type_into(dialog->spin_playlist_cols, std::to_string(issue_grid_columns));
        qvl_pointer_type_into(dialog->spin_playlist_rows, std::to_string(issue_grid_rows));
        qvl_pointer_click_control(dialog->FindWindow(wxID_OK));
        EXPECT_TRUE(qvl_run_events_until([dialog] { return !dialog->IsModal(); })) << "OK takes the grid";
    });
    qvl_choose_menu_item(_("Settings"), _("Windows - Output and user interface"));
    qvl_choose_menu_item(_("Playlist"), _("Clear Playlist"));
    ASSERT_EQ(bounds_playlist().page(0).row_count(), issue_grid_rows);
}

void bounds_expect_the_grid(const char* when)
{
    SCOPED_TRACE(when);
    qvl_playlist& playlist = bounds_playlist();
    ASSERT_EQ(playlist.page_count(), 1);
    EXPECT_EQ(playlist.page(0).column_count(), issue_grid_columns);
    EXPECT_EQ(playlist.page(0).row_count(), issue_grid_rows);
    EXPECT_EQ(playlist.page(0).row_comment_text(0), "Intro");
    EXPECT_FALSE(qvl_log_window_text().Contains("playlist")) << qvl_log_window_text();
}

// Run 2: a row inserted from a cell's menu and taken back with Undo; the
// playlist saved and loaded back, and saved with the packed show.
void bounds_save_and_load(const std::string& playlist_file, const std::string& show)
{
    qvl_playlist& playlist = bounds_playlist();
    ASSERT_EQ(playlist.page(0).row_count(), issue_grid_rows) << "the grid of the settings";
    playlist.page(0).row_comment(0)->set_text("Intro");
    qvl_playlistitem_menu(*playlist.page(0).cell_at(2, 5)).run(qvl_playlistitem_menu::id_insert_row);
    ASSERT_EQ(playlist.page(0).row_count(), issue_grid_rows + 1);
    qvl_choose_menu_item(_("File"), _("Undo"));
    EXPECT_EQ(playlist.page(0).row_count(), issue_grid_rows) << "undone";
    playlist.page(0).row_comment(0)->set_text("Intro");

    wxTEST_DIALOG(qvl_choose_menu_item(_("Playlist"), _("Save Playlist")),
                  qvl_expect_file_dialog(wxString::FromUTF8(playlist_file)));
    wxTEST_DIALOG(qvl_choose_menu_item(_("Playlist"), _("Load Playlist")),
                  qvl_expect_file_dialog(wxString::FromUTF8(playlist_file)));
    bounds_expect_the_grid("loaded with Load Playlist");
    wxTEST_DIALOG(qvl_choose_menu_item(_("File"), _("Save as..")), qvl_expect_file_dialog(wxString::FromUTF8(show)));
}

void bounds_shut_down()
{
    wxTEST_DIALOG(the_main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
}

} // namespace

TEST(playlist_bounds_program, pointer_the_largest_grid_of_the_settings_undoes_saves_and_loads_back)
{
    qvl_temp_resources resources;
    resources.copy_shipped();
    const std::string playlist_file = resources.data_folder() + "/grid.qvlplaylist";
    const std::string show = resources.data_folder() + "/grid.qvl";
    ASSERT_EQ(qvl_run_app([] {
                  bounds_set_the_grid();
                  bounds_shut_down();
              }),
              0);
    ASSERT_EQ(qvl_run_app([&] {
                  bounds_save_and_load(playlist_file, show);
                  bounds_shut_down();
              }),
              0);
    EXPECT_EQ(qvl_run_app_opening_no_box(
                  [] {
                      bounds_expect_the_grid("loaded with the packed show");
                      bounds_shut_down();
                  },
                  show),
              0);
}
