// What a playlist holds at most is checked where it grows, where it is saved
// and where it is read, against the same bounds: the largest playlist the
// program's own operations make, each cell with every attribute a save
// writes, saves, loads back and goes through undo and redo whole; an
// operation that would pass the bounds is refused by name and changes
// nothing.
#include "tests/playlist/qvl_playlist_test.h"
#include "tests/playlist/qvl_dialog_answer.h"

#include "playlist/qvl_dialog_preload2playlist.h"
#include "playlist/qvl_playlist.h"
#include "playlist/qvl_playlist_bounds.h"
#include "playlist/qvl_playlist_text_writer.h"
#include "playlist/qvl_playlistcontainer.h"
#include "playlist/qvl_playlistitem.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_test_files.h"
#include "tests/support/qvl_test_gui.h"

#include <wx/checkbox.h>
#include <wx/radiobox.h>
#include <wx/spinctrl.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include <fstream>
#include <optional>
#include <string>

namespace {

// The largest grid the settings allow.
const int grid_columns = 10;
const int grid_rows = 1000;
// A text longer than half of what a playlist file may take.
const size_t long_text_bytes = qvl_playlist_bounds::max_bytes / 2 + 1;

// Pages of one column of that many cells, each cell as short as it may be.
std::string pages_of_one_column(int pages, int rows)
{
    std::string text = "<quorvelle_playlist_file>";
    for (int p = 0; p < pages; ++p) {
        text += "<QuorvellePlaylistContainerVersion2><PlaylistContainerCol>";
        for (int r = 0; r < rows; ++r)
            text += "<i/>";
        text += "</PlaylistContainerCol></QuorvellePlaylistContainerVersion2>";
    }
    return text + "</quorvelle_playlist_file>";
}

class playlist_bounds_test : public qvl_playlist_test {
protected:
    void SetUp() override
    {
        qvl_playlist_test::SetUp();
        set_setting("/windows/misc/playlistgrid", "cols", grid_columns);
        set_setting("/windows/misc/playlistgrid", "rows", grid_rows);
    }

    wxString file(const std::string& name) const { return wxString::FromUTF8(path(name)); }

    bool save(const std::string& name) { return playlist->save_file(wxFileName(file(name))); }

    bool load_text(const std::string& name, const std::string& text)
    {
        std::ofstream(path(name), std::ios::binary) << text;
        return playlist->load_from(file(name));
    }

    // The largest playlist as the program makes it: "Clear Playlist" gives
    // the page the largest grid of the settings, and "Insert Playlist"
    // merges that page's file in below it and then over its second half:
    // 10 x 2500 cells.
    void make_largest()
    {
        ASSERT_TRUE(playlist->apply_grid_settings());
        cell(0, 0).set_text("Intro");
        cell(grid_columns - 1, grid_rows - 1).io_command = "Keyboard a 1";
        ASSERT_TRUE(save("grid.qvlplaylist"));
        ASSERT_TRUE(playlist->insert_file(file("grid.qvlplaylist"), 0, grid_rows));
        ASSERT_TRUE(playlist->insert_file(file("grid.qvlplaylist"), 0, grid_rows * 3 / 2));
        ASSERT_EQ(playlist->cell_count(), qvl_playlist_bounds::max_cells);
    }
};

} // namespace

// The playlist of the most cells, made by the program's operations, is saved
// and read back as it was, and an edit of it goes back and forth through
// undo and redo.
TEST_F(playlist_bounds_test, the_largest_playlist_the_operations_make_loads_back_and_undoes_whole)
{
    make_largest();
    const std::string made = playlist->document_text();
    qvl_recorded_log log;
    ASSERT_TRUE(save("largest.qvlplaylist"));
    ASSERT_TRUE(playlist->load_from(file("largest.qvlplaylist")));
    EXPECT_EQ(playlist->document_text(), made) << "read back as it was made";

    for (const char* edit : {"One", "Two"}) {
        cell(1, 1).set_text(edit);
        playlist->record_undo();
    }
    playlist->undo();
    EXPECT_EQ(cell(1, 1).get_text(), "One") << "undo";
    EXPECT_EQ(playlist->cell_count(), qvl_playlist_bounds::max_cells);
    playlist->redo();
    EXPECT_EQ(cell(1, 1).get_text(), "Two") << "redo";
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

// The text the show's state keeps of the largest playlist is printed in
// parts, a call after another; one changed between two parts begins again,
// and the text is the file's text of the playlist as it is then.
TEST_F(playlist_bounds_test, the_state_text_of_the_largest_playlist_is_its_file_text_after_a_change_between_parts)
{
    make_largest();
    playlist->state_text();
    cell(1, 1).set_text("Changed");
    playlist->record_undo();
    std::optional<std::string> text;
    while (!(text = playlist->state_text())) {
    }
    EXPECT_TRUE(*text == playlist->document_text()) << "the text of the playlist as it is";
}

// The playlist of the most cells in the shape of the most elements (each
// page one column of one row per cell) writes as many elements and
// attributes as its reader takes, and loads back.
TEST_F(playlist_bounds_test, the_reader_takes_the_elements_and_bytes_of_the_largest_playlist_a_save_writes)
{
    const int pages = qvl_playlist_bounds::max_pages;
    const int rows = static_cast<int>(qvl_playlist_bounds::max_cells / pages);
    ASSERT_TRUE(load_text("shape.qvlplaylist", pages_of_one_column(pages, rows)));
    qvl_playlist_text_writer written;
    playlist->write(written);
    EXPECT_EQ(written.nodes(), qvl_playlist_bounds::max_nodes);
    EXPECT_LE(written.size(), qvl_playlist_bounds::max_bytes);
    EXPECT_EQ(written.size(), written.text().size());
    ASSERT_TRUE(save("most.qvlplaylist"));
    qvl_recorded_log log;
    ASSERT_TRUE(playlist->load_from(file("most.qvlplaylist")));
    EXPECT_EQ(playlist->page_count(), pages);
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

// Inserting a row, a column or a cell into the playlist of the most cells,
// and merging more cells into it, is refused by the bound and changes
// nothing.
TEST_F(playlist_bounds_test, an_edit_past_the_most_cells_is_refused_naming_the_bound)
{
    make_largest();
    const struct {
        const char* what;
        bool whole_row;
        bool whole_column;
        const char* says;
    } edits[] = {
        {"a row", true, false, "a playlist holds at most 25000 cells, and it would hold 25010"},
        {"a column", false, true, "a playlist holds at most 25000 cells, and it would hold 27500"},
        {"a cell", false, false, "a playlist holds at most 25000 cells, and it would hold 25010"},
    };
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.what);
        qvl_recorded_log log;
        page().edit_grid(2, 2, true, edit.whole_row, edit.whole_column);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_TRUE(log.lines[0].Contains(edit.says)) << log.lines[0];
        EXPECT_EQ(page().column_count(), grid_columns);
        EXPECT_EQ(page().row_count(), grid_rows * 5 / 2);
    }
    qvl_recorded_log log;
    EXPECT_FALSE(playlist->insert_file(file("grid.qvlplaylist"), 0, grid_rows * 2));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.lines[0].Contains("or 25000 cells")) << log.lines[0];
    EXPECT_EQ(playlist->cell_count(), qvl_playlist_bounds::max_cells);
}

// "Clear Playlist" and the wizard's rebuilt page take the grid of the
// settings: where the pages would then hold more cells than a playlist
// does, both are refused by the bound and change nothing.
TEST_F(playlist_bounds_test, a_grid_of_the_settings_past_the_most_cells_is_refused_naming_the_bound)
{
    ASSERT_TRUE(load_text("three.qvlplaylist", pages_of_one_column(3, 10)));
    qvl_recorded_log log;
    EXPECT_FALSE(playlist->apply_grid_settings());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.lines[0].Contains("The playlist was not cleared: its 3 pages of the grid of the settings, "
                                      "10 x 1000 cells each, would pass what it holds (a playlist holds at most "
                                      "25000 cells, and it would hold 30000)"))
        << log.lines[0];
    EXPECT_EQ(playlist->cell_count(), 30);

    ASSERT_TRUE(load_text("other.qvlplaylist", "<quorvelle_playlist_file><QuorvellePlaylistContainerVersion2>"
                                               "<PlaylistContainerCol><i/></PlaylistContainerCol>"
                                               "</QuorvellePlaylistContainerVersion2></quorvelle_playlist_file>"));
    playlist->add_page();
    playlist->page(1).resize(grid_columns, 1600);
    wxString message;
    wxTEST_DIALOG(playlist->preload_to_playlist(),
                  qvl_dialog_answer<qvl_dialog_preload2playlist>([](qvl_dialog_preload2playlist& wizard) {
                      wizard.clear_playlist->SetValue(true);
                      wizard.amount_spin->SetValue(1);
                      return wxID_OK;
                  }),
                  qvl_dialog_answer<qvl_messagebox>([&message](qvl_messagebox& box) {
                      message = qvl_messagebox_text(box);
                      return wxID_OK;
                  }));
    EXPECT_TRUE(message.Contains("a playlist holds at most 25000 cells, and it would hold 26000")) << message;
    EXPECT_EQ(page().column_count(), 1) << "the page stays";
    EXPECT_EQ(page().row_count(), 1);
}

// A playlist whose texts would take its file past what a playlist file may
// take is not saved (the file before stays), and a merge that would take it
// there is undone; both say so with the bound.
TEST_F(playlist_bounds_test, texts_past_the_bytes_of_a_playlist_file_are_neither_saved_nor_merged)
{
    const wxString saved = file("saved.qvlplaylist");
    ASSERT_TRUE(save("saved.qvlplaylist"));
    const std::string before = qvl_read_file(saved.utf8_string());
    cell(0, 0).set_text(wxString(long_text_bytes, 'a'));
    cell(0, 1).set_text(wxString(long_text_bytes, 'b'));
    {
        qvl_recorded_log log;
        EXPECT_FALSE(save("saved.qvlplaylist"));
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_TRUE(log.lines[0].Contains("Could not save playlist " + saved +
                                          ": the playlist's file would take"))
            << log.lines[0].Left(200);
        EXPECT_TRUE(log.lines[0].Contains("more than a playlist file may take (32 MB): shorten the texts of its cells"));
        EXPECT_EQ(qvl_read_file(saved.utf8_string()), before) << "the file before stays";
    }

    cell(0, 1).set_text("");
    ASSERT_TRUE(save("long.qvlplaylist"));
    const std::string kept = playlist->document_text();
    qvl_recorded_log log;
    EXPECT_FALSE(playlist->insert_file(file("long.qvlplaylist"), 1, 0));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.lines[0].Contains("Could not insert playlist " + file("long.qvlplaylist") +
                                      ": the playlist's file would take"))
        << log.lines[0].Left(200);
    EXPECT_EQ(playlist->document_text(), kept) << "the merge is undone";
}

// A copied cell (Shift held as the cell is dropped) that would take the
// playlist's file past what it may take is put back, and so is the cell it
// came from when it was moved; a move that stays within is kept.
TEST_F(playlist_bounds_test, own_display_a_dropped_cell_past_the_bytes_of_a_playlist_file_is_put_back)
{
    qvl_playlistitem& source = cell(0, 0);
    source.set_text(wxString(long_text_bytes, 'a'));
    source.type = qvl_playlistitem::type_io_command;
    qvl_playlistitem& target = cell(1, 1);
    target.set_text("Kept");
    target.preload_index = 3;
    target.fade_in_time = 250;
    qvl_hold_shift(true);
    qvl_recorded_log log;
    const size_t steps = playlist->history_size();
    target.transfer_from(source);
    qvl_hold_shift(false);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.lines[0].StartsWith("The cell was not copied: the playlist's file would take"))
        << log.lines[0].Left(200);
    EXPECT_EQ(target.get_text(), "Kept");
    EXPECT_EQ(target.type, qvl_playlistitem::type_none);
    EXPECT_EQ(target.preload_index, 3);
    EXPECT_EQ(target.fade_in_time, 250);
    EXPECT_EQ(source.get_text().length(), long_text_bytes);
    EXPECT_EQ(playlist->history_size(), steps) << "no undo step";

    target.transfer_from(source);
    EXPECT_EQ(target.get_text().length(), long_text_bytes) << "moved";
    EXPECT_EQ(source.get_text(), "");
    EXPECT_EQ(log.lines.size(), 1u);
}

// An undo step the playlist's reader refuses is said, and the playlist
// stays as it is.
TEST_F(playlist_bounds_test, an_undo_step_that_cannot_be_read_is_reported_and_changes_nothing)
{
    const std::string kept = playlist->document_text();
    const struct {
        const char* what;
        std::string state;
        const char* says;
    } steps[] = {
        {"too many pages", pages_of_one_column(qvl_playlist_bounds::max_pages + 1, 1),
         "The playlist's undo step was not restored: it would make more than 100 pages"},
        {"too many elements", pages_of_one_column(1, static_cast<int>(qvl_playlist_bounds::max_nodes)),
         "The playlist's undo step was not restored: it holds more than 875402 elements and attributes"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        qvl_recorded_log log;
        playlist->set_state(step.state);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_TRUE(log.lines[0].Contains(step.says)) << log.lines[0];
        EXPECT_EQ(playlist->document_text(), kept);
    }
}
