// The playlist's dialogs: inserting a playlist file and the creation wizard.
#include "core/qvl_setting_ranges.h"
#include "playlist/qvl_playlist.h"

#include "core/qvl_drawing_pause.h"
#include "core/qvl_messagebox.h"
#include "core/qvl_shell.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_preloadbank.h"
#include "mixer/qvl_preloadclip.h"
#include "playlist/qvl_dialog_insertplaylist.h"
#include "playlist/qvl_dialog_preload2playlist.h"
#include "playlist/qvl_playlist_bounds.h"
#include "playlist/qvl_playlistcontainer.h"
#include "playlist/qvl_playlistitem.h"

#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/radiobox.h>
#include <wx/spinctrl.h>

#include <algorithm>
#include <climits>

namespace {

// The smallest column and row counts over the pages.
std::pair<int, int> narrowest_grid(const qvl_playlist& playlist)
{
    int columns = INT_MAX;
    int rows = INT_MAX;
    for (int i = 0; i < playlist.page_count(); ++i) {
        // Each minimum is taken on its own: pages of 4 x 10 and 6 x 8 (columns x rows) give {4,
        // 8}, a grid that no page need have.
        columns = std::min(columns, playlist.page(i).column_count());
        rows = std::min(rows, playlist.page(i).row_count());
    }
    return {columns, rows};
}

// The places before the first one without a medium.
int filled_places(const qvl_preloadbank& bank)
{
    int filled = 0;
    // The bound is tested first, so preload_clip is asked only for places below it, and a null
    // clip ends the run before get_media. Media at places 0, 1 and 3 give 2, as the gap ends the
    // count.
    while (filled < bank.place_count() && bank.preload_clip(filled) && bank.preload_clip(filled)->get_media())
        ++filled;
    return filled;
}

void refuse_wizard(const wxString& message, const wxString& caption)
{
    qvl_messagebox(nullptr, message, caption).ShowModal();
}

// The wizard's cells: the page rebuilt in the grid of the settings, with a
// row for each of count cells at least, when asked, and then count cells of
// the chosen column from the first row on.
void fill_from_wizard(qvl_playlistcontainer& target, const qvl_dialog_preload2playlist& wizard, int count, bool clear)
{
    if (clear) {
        const auto [columns, rows] = qvl_playlist::grid_settings();
        // The page gets the larger of the two row counts: 30 cells with a setting of 20 rows make
        // 30 rows. The cell check in preload_to_playlist works out the same grid beforehand, so
        // the two must change together.
        target.resize(columns, std::max(rows, count));
    }
    const bool text_mode = wizard.wizard_type_box->GetSelection() == qvl_dialog_preload2playlist::text_mode;
    const int start = wizard.start_spin->GetValue();
    // The control counts columns from 1, the page from 0. A rebuild may have left fewer columns
    // than were chosen: column 6 in a grid of 4 becomes index 3.
    const int column = std::min(wizard.column_spin->GetValue(), target.column_count()) - 1;
    for (int j = 0; j < count; ++j) {
        const qvl_ptr<qvl_playlistitem> cell = target.cell_at(column, j);
        // A place without a cell is passed over, but j still advances, so later cells keep their
        // own line or preload index.
        if (!cell)
            continue;
        cell->type = qvl_playlistitem::type_trigger;
        if (text_mode) {
            cell->preload_index = qvl_playlistitem::no_preload;
            cell->preload_trigger_text_or_media = "text";
            // In text mode count is what collect_lines returned, and lines must hold at least that
            // many texts.
            cell->preload_title_text_string = wizard.lines[static_cast<size_t>(j)];
        } else {
            cell->preload_index = start + j;
            cell->preload_trigger_text_or_media = qvl_playlistitem::source_media;
        }
        cell->clear_on_end = true;
        cell->fade_in_time = wizard.fade_in_spin->GetValue();
        cell->fade_out_time = wizard.fade_out_spin->GetValue();
        cell->clip_play_mode = wizard.play_mode();
        cell->clip_trigger_mode = wizard.trigger_mode();
    }
}

} // namespace

bool qvl_playlist::insert_playlist()
{
    wxString path;
    if (!choose_file_to_read(path))
        return false;
    qvl_dialog_insertplaylist dialog(the_main_window(), wxID_ANY, _("Insert Playlist"));
    const auto [columns, rows] = narrowest_grid(*this);
    // The dialog counts from 1 and insert_file from 0. The ranges reach one past the smallest
    // grid: with 4 columns the choices 1 to 5 become 0 to 4, where 4 lies just behind the last
    // column.
    dialog.column_spin->SetRange(1, columns + 1);
    dialog.row_spin->SetRange(1, rows + 1);
    dialog.column_spin->SetValue(1);
    dialog.row_spin->SetValue(1);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    return insert_file(path, dialog.column_spin->GetValue() - 1, dialog.row_spin->GetValue() - 1);
}

bool qvl_playlist::insert_file(const wxString& path, int column, int row)
{
    // load_file reports its own failures. edit_within_bounds then measures the result and puts the
    // former playlist back when its file would be too large.
    return edit_within_bounds(_("Could not insert playlist") + " " + path,
                              [&] { return load_file(path, column, row); });
}

// What can be refused beforehand is checked before any cell changes. The cells are then made
// inside edit_within_bounds, because the file's size is known only once they are there.
void qvl_playlist::preload_to_playlist()
{
    const qvl_drawing_pause pause;
    qvl_dialog_preload2playlist wizard(the_main_window(), wxID_ANY, _("Preload to Playlist"));
    if (qvl_editor* editor = qvl_editor::instance()) {
        const qvl_preloadbank& bank = editor->preload_bank();
        wizard.set_places(bank.place_count(), filled_places(bank));
    }
    if (wizard.ShowModal() != wxID_OK)
        return;
    const bool text_mode = wizard.wizard_type_box->GetSelection() == qvl_dialog_preload2playlist::text_mode;
    // A disabled amount control counts as 0 whatever value it shows: with clear set the page is
    // then only rebuilt, otherwise no cell changes.
    const int count = text_mode ? wizard.collect_lines()
                                : (wizard.amount_spin->IsEnabled() ? wizard.amount_spin->GetValue() : 0);
    if (!has_current_page())
        return;
    const int most_rows = qvl_ranges::playlist_rows.most;
    if (count > most_rows) {
        refuse_wizard(wxString::Format(_("The text has %d lines, but a page holds at most %d rows.\nPlease "
                                         "shorten the text and run the wizard again."),
                                       count, most_rows),
                      _("Too many lines"));
        return;
    }
    qvl_playlistcontainer& target = page(current_page);
    const bool clear = wizard.clear_playlist->GetValue();
    if (clear) {
        const auto [columns, rows] = grid_settings();
        // The rebuild replaces the target's cells, so they leave the sum: of 1000 cells a target
        // of 4 x 50 leaves 800, and a new grid of 4 x 60 is tested as 1040.
        const int64_t others = cell_count() - static_cast<int64_t>(target.column_count()) * target.row_count();
        const wxString fault =
            qvl_playlist_bounds::cells_fault(others + static_cast<int64_t>(columns) * std::max(rows, count));
        if (!fault.empty()) {
            refuse_wizard(wxString::Format(_("The page was not rebuilt: %s.\nPlease choose a smaller grid or "
                                             "remove cells of the other pages."),
                                           fault),
                          _("Too many cells"));
            return;
        }
    } else if (wizard.column_spin->GetValue() > target.column_count()) {
        // Only a page that keeps its grid refuses the column; after a rebuild fill_from_wizard
        // cuts it to the last one.
        refuse_wizard(_("Requested column is outside playlist,\nplease rebuild playlist"), _("Not enough columns"));
        return;
    }
    edit_within_bounds(_("The wizard's cells were not made"), [&] {
        fill_from_wizard(page(current_page), wizard, count, clear);
        return true;
    });
    rewind();
}
