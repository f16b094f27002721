/*
 * Keeps the grid of a playlist page, moves its current row and fires it. trigger_row runs a row
 * and then selects the next one, so the row that ran last sits at current_row - 1, where
 * running_time, the selection and the wait for a clip's end look for it. Edits go through
 * edit_grid, whose helpers leave the places of neighbouring cells out of date until renumber runs.
 * The page deletes its cells and comments itself, at once when the grid is cleared and through the
 * widget registry when an edit removes them.
 */
#include "playlist/qvl_playlistcontainer.h"

#include "core/qvl_log.h"
#include "mixer/qvl_trackmanager.h"
#include "playlist/qvl_playlist.h"
#include "playlist/qvl_playlist_bounds.h"
#include "playlist/qvl_playlistitem.h"
#include "playlist/qvl_playlistrowcomment.h"
#include "playlist/qvl_timecode_text.h"
#include "widgets/qvl_scrollbar.h"
#include "widgets/qvl_widgetregistry.h"

#include <wx/intl.h>

#include <algorithm>

namespace {

// The rows above a selected row that scrolling keeps in view.
const int rows_above_selection = 4;

} // namespace

// Without default_grid the page has no columns and current_row stays at no_row until the grid is
// filled.
qvl_playlistcontainer::qvl_playlistcontainer(qvl_playlist& owner, bool default_grid) : playlist(owner)
{
    set_x2(page_width);
    set_y2(page_height);
    if (default_grid) {
        const auto [grid_columns, grid_rows] = qvl_playlist::grid_settings();
        resize(grid_columns, grid_rows);
    }
}

qvl_playlistcontainer::~qvl_playlistcontainer()
{
    clear_grid();
}

// ---- Grid ----

qvl_ptr<qvl_playlistitem> qvl_playlistcontainer::new_cell(int column, int row)
{
    return qvl_ptr<qvl_playlistitem>(new qvl_playlistitem(*this, column, row));
}

qvl_ptr<qvl_playlistrowcomment> qvl_playlistcontainer::make_row_comment(int row)
{
    const qvl_ptr<qvl_playlistrowcomment> comment(new qvl_playlistrowcomment(*this));
    // Row 0 gets the text "1" and the link id 100; on_linked_value takes comment_link_base off
    // again to find the row.
    comment->set_text(wxString::Format("%u", static_cast<unsigned>(row + 1)));
    comment->link_to(qvl_ptr<qvl_widget>(this), comment_link_base + row);
    return comment;
}

void qvl_playlistcontainer::resize(int column_total, int row_total)
{
    clear_grid();
    columns.resize(static_cast<size_t>(std::max(column_total, 0)));
    for (size_t c = 0; c < columns.size(); ++c) {
        for (int r = 0; r < row_total; ++r)
            columns[c].push_back(new_cell(static_cast<int>(c), r));
    }
    for (int r = 0; r < row_total; ++r)
        row_comments.push_back(make_row_comment(r));
    // clear_grid has reset the state already, but with no columns left, so current_row stood at
    // no_row. This second reset sees the new grid and makes row 0 current if there are two rows or
    // more.
    reset_state();
}

// An edit comes from a cell's menu, so the cell being removed may still be in use further up the
// call; deferred leaves its deletion to the registry.
void qvl_playlistcontainer::discard_cell(const qvl_ptr<qvl_playlistitem>& cell, bool deferred)
{
    if (!cell)
        return;
    // Must come before the deletion: the holder map is keyed by the cell's address and its column
    // is asked from the cell itself.
    set_layer_holder(*cell, qvl_ptr<qvl_layer>());
    cell->clear_conditions();
    if (deferred)
        qvl_widgetregistry::give_back(cell);
    else
        delete cell.get();
}

void qvl_playlistcontainer::discard_comment(const qvl_ptr<qvl_playlistrowcomment>& comment, bool deferred)
{
    if (deferred)
        qvl_widgetregistry::give_back(comment);
    else
        delete comment.get();
}

void qvl_playlistcontainer::clear_grid()
{
    layer_holders.clear();
    for (const column_cells& cells : columns) {
        for (const qvl_ptr<qvl_playlistitem>& cell : cells)
            delete cell.get();
    }
    for (const qvl_ptr<qvl_playlistrowcomment>& comment : row_comments)
        delete comment.get();
    columns.clear();
    column_widths.clear();
    row_comments.clear();
    // Comes after the lists are emptied: rewind calls release_layer on every cell in the grid,
    // which would otherwise reach the cells just deleted.
    reset_state();
}

void qvl_playlistcontainer::reset_state()
{
    selected_cell.release();
    rewind();
}

bool qvl_playlistcontainer::rewind()
{
    fired_timecodes.clear();
    release_layers();
    last_auto_step_row = no_row;
    // no_row is -33, which trigger_row raises to 0, so a page with a single row can still be
    // fired.
    current_row = !columns.empty() && columns[0].size() > 1 ? 0 : no_row;
    return current_row == 0;
}

void qvl_playlistcontainer::release_layers()
{
    layer_holders.clear();
    for (const column_cells& cells : columns) {
        for (const qvl_ptr<qvl_playlistitem>& cell : cells)
            cell->release_layer();
    }
}

// Every cell's place is its place in the grid; every comment is linked by
// the row it stands on.
void qvl_playlistcontainer::renumber()
{
    for (size_t c = 0; c < columns.size(); ++c) {
        for (size_t r = 0; r < columns[c].size(); ++r)
            columns[c][r]->set_place(static_cast<int>(c), static_cast<int>(r));
    }
    const qvl_ptr<qvl_widget> self(this);
    for (size_t r = 0; r < row_comments.size(); ++r)
        row_comments[r]->link_to(self, comment_link_base + static_cast<int>(r));
}

// Tests the edit against the limits before anything changes, lets one helper change the grid, then
// puts places and links right and records one undo step. A refused edit leaves the grid as it was
// and records nothing.
void qvl_playlistcontainer::edit_grid(int column, int row, bool insert, bool whole_row, bool whole_column)
{
    if (!cell_at(column, row))
        return;
    // A page keeps one cell at least: the cell's menu is the only way to
    // grow the grid again.
    if (!insert && whole_row && row_count() == 1) {
        QVL_ERROR(_("The last row of a playlist page cannot be removed. Clear its cells instead."));
        return;
    }
    if (!insert && whole_column && column_count() == 1) {
        QVL_ERROR(_("The last column of a playlist page cannot be removed. Clear its cells instead."));
        return;
    }
    if (insert && whole_column && column_count() >= qvl_playlist_bounds::max_columns) {
        QVL_ERROR(wxString::Format(_("A playlist page holds at most %d columns."), qvl_playlist_bounds::max_columns));
        return;
    }
    // An inserted column has a cell in every row; an inserted row or cell
    // gives every column one more.
    const int added = whole_column ? row_count() : column_count();
    // On a page of 3 columns and 5 rows a new column adds 5 cells and a new row 3, on top of what
    // playlist.cell_count() gives. A single inserted cell also counts 3, since insert_cell
    // lengthens the other columns too. Removals ignore the result.
    const wxString fault = qvl_playlist_bounds::cells_fault(playlist.cell_count() + added);
    if (insert && !fault.empty()) {
        QVL_ERROR(wxString::Format(_("The playlist was not changed: %s. Remove cells of it first."), fault));
        return;
    }
    if (insert && whole_row)
        insert_row(row);
    else if (insert && whole_column)
        insert_column(column);
    else if (insert)
        insert_cell(column, row);
    else if (whole_row)
        remove_row(row);
    else if (whole_column)
        remove_column(column);
    else
        remove_cell(column, row);
    // Until this runs, cells beyond the edited place still report their old column or row and the
    // comments carry their old link ids. It has to come before the undo step is recorded, so that
    // the step sees the new places.
    renumber();
    playlist.record_undo();
}

void qvl_playlistcontainer::insert_row(int row)
{
    for (size_t c = 0; c < columns.size(); ++c)
        columns[c].insert(columns[c].begin() + row, new_cell(static_cast<int>(c), row));
    const qvl_ptr<qvl_playlistrowcomment> comment = make_row_comment(row);
    // Texts of the rows below are not renumbered. A row inserted under the comment "4" is called
    // "4.1" and the next row keeps its "5"; a row inserted at the very top keeps the plain "1".
    if (row > 0)
        comment->set_text(row_comments[static_cast<size_t>(row - 1)]->get_text() + ".1");
    row_comments.insert(row_comments.begin() + row, comment);
}

void qvl_playlistcontainer::insert_column(int column)
{
    column_cells cells;
    for (int r = 0; r < row_count(); ++r)
        cells.push_back(new_cell(column, r));
    columns.insert(columns.begin() + column, cells);
}

// Moves the column's cells down from the given row, and gives the other columns a new cell at
// their end, so that all columns stay equally long.
void qvl_playlistcontainer::insert_cell(int column, int row)
{
    for (size_t c = 0; c < columns.size(); ++c) {
        if (static_cast<int>(c) == column)
            columns[c].insert(columns[c].begin() + row, new_cell(column, row));
        else
            columns[c].push_back(new_cell(static_cast<int>(c), static_cast<int>(columns[c].size())));
    }
    // Comments move along with column 0 only. For another column the extra row appears at the
    // bottom: with 5 rows before, the column now has 6 cells, so the new comment stands on row 5
    // and reads "6".
    if (column == 0)
        row_comments.insert(row_comments.begin() + row, make_row_comment(row));
    else
        row_comments.push_back(make_row_comment(static_cast<int>(columns[static_cast<size_t>(column)].size()) - 1));
}

void qvl_playlistcontainer::remove_row(int row)
{
    // The row must exist in every column and among the comments, as nothing is tested here;
    // edit_grid asks cell_at before it calls.
    for (column_cells& cells : columns) {
        discard_cell(cells[static_cast<size_t>(row)], true);
        cells.erase(cells.begin() + row);
    }
    discard_comment(row_comments[static_cast<size_t>(row)], true);
    row_comments.erase(row_comments.begin() + row);
}

void qvl_playlistcontainer::remove_column(int column)
{
    for (const qvl_ptr<qvl_playlistitem>& cell : columns[static_cast<size_t>(column)])
        discard_cell(cell, true);
    columns.erase(columns.begin() + column);
}

// The cells below move up by one and a new cell fills the bottom, so the column keeps its length
// and the row comments stay where they are. Of 5 cells 4 remain after the erase, and the new one
// gets row 4.
void qvl_playlistcontainer::remove_cell(int column, int row)
{
    column_cells& cells = columns[static_cast<size_t>(column)];
    discard_cell(cells[static_cast<size_t>(row)], true);
    cells.erase(cells.begin() + row);
    cells.push_back(new_cell(column, static_cast<int>(cells.size())));
}

// ---- Queries ----

qvl_ptr<qvl_playlistitem> qvl_playlistcontainer::cell_at(int column, int row) const
{
    if (column < 0 || column >= column_count() || row < 0 || row >= row_count())
        return qvl_ptr<qvl_playlistitem>();
    const column_cells& cells = columns[static_cast<size_t>(column)];
    // row_count() measures column 0 only, so a column that is shorter is tested against its own
    // length as well.
    return static_cast<size_t>(row) < cells.size() ? cells[static_cast<size_t>(row)] : qvl_ptr<qvl_playlistitem>();
}

int qvl_playlistcontainer::row_count() const
{
    return columns.empty() ? 0 : static_cast<int>(columns[0].size());
}

qvl_ptr<qvl_playlistrowcomment> qvl_playlistcontainer::row_comment(int row) const
{
    if (row < 0 || static_cast<size_t>(row) >= row_comments.size())
        return qvl_ptr<qvl_playlistrowcomment>();
    return row_comments[static_cast<size_t>(row)];
}

wxString qvl_playlistcontainer::row_comment_text(int row) const
{
    const qvl_ptr<qvl_playlistrowcomment> comment = row_comment(row);
    return comment ? comment->get_text() : wxString();
}

wxString qvl_playlistcontainer::row_label(int row) const
{
    if (row < 0 || row >= row_count())
        return _("-");
    const wxString comment = row_comment_text(row);
    // A comment "Intro" or "4.1" is a label in its own right. A plain number such as "7" says
    // little, so the caption of the row's first trigger cell from the left is taken instead, and
    // the number only if there is none.
    if (!comment.IsNumber())
        return comment;
    for (int c = 0; c < column_count(); ++c) {
        const qvl_ptr<qvl_playlistitem> cell = cell_at(c, row);
        if (cell && cell->type == qvl_playlistitem::type_trigger)
            return cell->get_text();
    }
    return comment;
}

wxString qvl_playlistcontainer::current_row_number_text() const
{
    const int number = current_row + 1;
    return number >= 0 && number < row_count() ? wxString::Format("%d", number) : wxString();
}

int64_t qvl_playlistcontainer::running_time()
{
    // With row 0 current this asks for row -1, where cell_at finds nothing, and the holders below
    // decide.
    for (int c = 0; c < column_count(); ++c) {
        if (const qvl_ptr<qvl_playlistitem> cell = cell_at(c, current_row - 1))
            return cell->get_time_left_ms();
    }
    // The map is ordered by column, so the leftmost column with a holder counts. Within a column
    // the order is by address, so the first holder need not be the topmost cell.
    for (const auto& [column, holders] : layer_holders) {
        if (holders.empty())
            continue;
        const qvl_ptr<qvl_playlistitem> first = holders.begin()->second;
        if (!first) {
            // Clearing ends the iterators of the loop around it, so the method has to return at
            // once.
            layer_holders.clear();
            return 0;
        }
        return first->get_time_left_ms();
    }
    return 0;
}

// Compares beginnings only: "2" matches "2", "2.1" and "20" alike, and the topmost of them wins.
int qvl_playlistcontainer::find_row_comment(const wxString& text) const
{
    for (size_t r = 0; r < row_comments.size(); ++r) {
        if (row_comments[r]->get_text().StartsWith(text))
            return static_cast<int>(r);
    }
    return -1;
}

std::vector<qvl_ptr<qvl_playlistitem>> qvl_playlistcontainer::get_layer_holders(int column) const
{
    // A list of its own, so clear_column can take cells out of the map while it goes through it.
    std::vector<qvl_ptr<qvl_playlistitem>> holders;
    const auto found = layer_holders.find(column);
    if (found != layer_holders.end()) {
        for (const auto& [address, cell] : found->second)
            holders.push_back(cell);
    }
    return holders;
}

// ---- Rows ----

// A row far beyond either end of the page is held one row outside it, where
// it finds no cell as before and the rows around it stay whole numbers.
bool qvl_playlistcontainer::select_row(int row, bool scroll)
{
    const int outside = 1;
    // With 10 rows, 500 becomes 11 and no_row becomes -1. Row 10 is kept as it is: it is where the
    // page stands after its last row ran.
    current_row = std::clamp(row, -outside, row_count() + outside);
    last_auto_step_row = no_row;
    if (scroll)
        scroll_to(row);
    // The selection follows the row that ran last, within its own column. If the cell there has
    // type_none, the old selection and its panel stay.
    if (selected_cell) {
        const qvl_ptr<qvl_playlistitem> cell = cell_at(selected_cell->get_column(), current_row - 1);
        if (cell && cell->type != qvl_playlistitem::type_none) {
            selected_cell = cell;
            cell->bind_panel();
        }
    }
    notify_cues_changed();
    return true;
}

// Brings the row four rows above the given one to the top of the page.
void qvl_playlistcontainer::scroll_to(int row)
{
    // The bar's value is 1 at the top and falls on the way down. With 40 rows the total is 42; at
    // a height of 16.5 that leaves 25.5 to scroll, and row 14 has the offset 10.5, so the value is
    // 1 - 10.5 / 25.5, about 0.59. A page that fits its height gets 1, which also keeps the
    // division away from zero.
    const double total = row_count() * row_step;
    const double offset = row - rows_above_selection >= 0 ? (row - rows_above_selection) * row_step : 0;
    const double scrollable = total - get_height();
    // The position itself: the scroll bar's own setter takes values as a
    // drag relative to where its thumb was grabbed.
    playlist.vertical_scrollbar().qvl_slider::set_value(scrollable > 0 ? static_cast<float>(1 - offset / scrollable)
                                                                       : 1.0f);
}

bool qvl_playlistcontainer::step_back()
{
    // Unlike step_forward, going back takes the layers from the cells before the row changes.
    release_layers();
    return select_row(current_row - 1, true);
}

void qvl_playlistcontainer::notify_cues_changed()
{
    if (const qvl_ptr<qvl_widget>& target = get_link_target())
        target->on_linked_value({static_cast<float>(get_link_id()), 0, state_cues_changed});
}

void qvl_playlistcontainer::trigger_row(bool wait_check)
{
    const int last = row_count() - 1;
    // After the last row ran, current_row equals row_count(), so one more trigger runs the last
    // row again. no_row and other negative rows start at row 0.
    if (current_row > last)
        current_row = last;
    else if (current_row < 0)
        current_row = 0;
    // The first cell above that waits for its clip and still holds one takes the trigger over: it
    // is told to wait and no cell of the current row runs now. Without wait_check the row fires
    // regardless.
    for (int c = 0; wait_check && c < column_count(); ++c) {
        const qvl_ptr<qvl_playlistitem> above = cell_at(c, current_row - 1);
        if (above && above->waits_for_clip_end() && above->holds_clip()) {
            above->wait_for_clip_end();
            return;
        }
    }
    // Held fixed so that all columns run the same row even if a cell's run selects another one.
    // The step at the end counts from current_row as it stands by then.
    const int fired = current_row;
    for (int c = 0; c < column_count(); ++c) {
        if (const qvl_ptr<qvl_playlistitem> cell = cell_at(c, fired))
            cell->run();
        // Within a column the cell runs first; the cells above it hear of it afterwards, from the
        // nearest up to row 0.
        for (int r = fired - 1; r >= 0; --r) {
            if (const qvl_ptr<qvl_playlistitem> earlier = cell_at(c, r))
                earlier->on_later_row();
        }
    }
    select_row(current_row + 1, true);
}

bool qvl_playlistcontainer::auto_step(const qvl_playlistitem& cell)
{
    if (cell.get_row() == last_auto_step_row)
        return false;
    trigger_row(true);
    // Has to follow trigger_row, since select_row in there sets last_auto_step_row back to no_row.
    // Set earlier, the mark would be lost and a second cell of the same row would step the page
    // again.
    last_auto_step_row = cell.get_row();
    return true;
}

const std::map<wxString, int>& qvl_playlistcontainer::cue_rows()
{
    // Comparing all texts finds edits, inserted rows and removed rows alike, so no other method
    // has to report a change here.
    bool unchanged = cue_texts.size() == row_comments.size();
    for (size_t r = 0; unchanged && r < row_comments.size(); ++r)
        unchanged = cue_texts[r] == row_comments[r]->get_text();
    if (unchanged)
        return cues;
    cue_texts.clear();
    cues.clear();
    for (size_t r = 0; r < row_comments.size(); ++r) {
        cue_texts.push_back(row_comments[r]->get_text());
        if (is_timecode(cue_texts.back()))
            cues[cue_texts.back()] = static_cast<int>(r);
    }
    return cues;
}

bool qvl_playlistcontainer::on_timecode(const wxString& timecode)
{
    if (!is_timecode(timecode))
        return false;
    const std::map<wxString, int>& cue_map = cue_rows();
    // Timecodes of the form hh:mm:ss:ff sort as text in order of time, so the walk goes from the
    // latest cue backwards. With cues at 00:00:10:00 and 00:00:20:00, the time 00:00:15:12 passes
    // over the second and stops at the first.
    for (auto cue = cue_map.rbegin(); cue != cue_map.rend(); ++cue) {
        const auto& [text, row] = *cue;
        if (timecode.compare(text) < 0)
            continue;
        // Ends the search too: going on would fire an earlier cue that was skipped.
        if (fired_timecodes.count(text))
            return true;
        // current_row is row + 1 when the cue's row was the last to run, for instance by hand. It
        // is not fired again then, but still marked as fired below.
        if (current_row != row + 1) {
            select_row(row, true);
            playlist.request_trigger();
        }
        fired_timecodes.insert(text);
        return true;
    }
    return false;
}

bool qvl_playlistcontainer::go_to_cue(const wxString& text, bool scroll)
{
    const int found = find_row_comment(text);
    if (found < 0)
        return false;
    // Puts the page where it would stand had the found row just run, so the next trigger fires the
    // row after it.
    return select_row(found + 1, scroll);
}

void qvl_playlistcontainer::set_selected_cell(const qvl_ptr<qvl_playlistitem>& cell)
{
    selected_cell = cell;
    if (cell)
        cell->bind_panel();
}

void qvl_playlistcontainer::select_cell(int column, int row)
{
    set_selected_cell(cell_at(column, row));
}

void qvl_playlistcontainer::on_linked_value(const qvl_linkmessage& message)
{
    // Link id 103 means row 3; ids below the base give a negative row and are dropped. An edited
    // caption becomes an undo step, a released mouse button selects the row without scrolling.
    const int row = static_cast<int>(message.link_id) - comment_link_base;
    if (row < 0 || row >= row_count())
        return;
    if (static_cast<int>(message.state) == qvl_link_caption_changed)
        playlist.record_undo();
    else if (static_cast<int>(message.state) == qvl_mouse::release)
        select_row(row, false);
}

// ---- Layers ----

void qvl_playlistcontainer::set_layer_holder(qvl_playlistitem& cell, const qvl_ptr<qvl_layer>& layer)
{
    if (layer) {
        // Keyed by address, so a cell that takes another layer keeps its single entry.
        layer_holders[cell.get_column()][&cell] = qvl_ptr<qvl_playlistitem>(&cell);
        return;
    }
    const auto found = layer_holders.find(cell.get_column());
    if (found == layer_holders.end())
        return;
    found->second.erase(&cell);
    // A column whose last holder is gone loses its entry as well.
    if (found->second.empty())
        layer_holders.erase(found);
}

bool qvl_playlistcontainer::clear_column(int column)
{
    qvl_trackmanager* tracks = qvl_trackmanager::instance();
    bool deleted = false;
    for (const qvl_ptr<qvl_playlistitem>& cell : get_layer_holders(column)) {
        // A cell stays among the holders if its layer could not be deleted, and nothing happens at
        // all without a track manager.
        if (cell->layer && tracks && tracks->delete_layer(cell->layer)) {
            set_layer_holder(*cell, qvl_ptr<qvl_layer>());
            deleted = true;
        }
    }
    return deleted;
}

void qvl_playlistcontainer::set_paused(bool paused)
{
    // Gathered first, so that the loop over the cells does not depend on the map staying unchanged
    // while pause_clip runs.
    std::vector<qvl_ptr<qvl_playlistitem>> holders;
    for (const auto& [column, cells] : layer_holders) {
        for (const auto& [address, cell] : cells)
            holders.push_back(cell);
    }
    for (const qvl_ptr<qvl_playlistitem>& cell : holders)
        cell->pause_clip(paused);
}

void qvl_playlistcontainer::prepare_media()
{
    for (const column_cells& cells : columns) {
        for (const qvl_ptr<qvl_playlistitem>& cell : cells)
            cell->prepare_media();
    }
}

void qvl_playlistcontainer::cancel_conditions()
{
    for (const column_cells& cells : columns) {
        for (const qvl_ptr<qvl_playlistitem>& cell : cells)
            cell->cancel_timer();
    }
}

// ---- Column widths ----

void qvl_playlistcontainer::set_column_width(int column, double width)
{
    // Entry 0 is the comment column and column c has entry c + 1, so 3 columns need 4 widths. If
    // the number of columns has changed, the widths already there keep their entries and new ones
    // get the default.
    const size_t wanted = columns.size() + 1;
    if (column_widths.size() != wanted) {
        const bool had_comment_width = !column_widths.empty();
        column_widths.resize(wanted, default_column_width);
        if (!had_comment_width)
            column_widths[0] = default_comment_width;
    }
    // A width of 0.2 becomes 1 and one of 40 becomes 29. With 3 columns, column 3 would need entry
    // 4, and at() throws for it.
    column_widths.at(static_cast<size_t>(column + 1)) = std::clamp(width, narrowest_column, double(page_width));
}

void qvl_playlistcontainer::set_column_widths(const std::vector<double>& widths)
{
    for (size_t i = 0; i < std::min(widths.size(), column_widths.size()); ++i)
        column_widths[i] = widths[i];
}

double qvl_playlistcontainer::column_width(int column) const
{
    // Column -1 reads entry 0. With nothing stored it gets 4.5 and the other columns 9.
    const size_t index = static_cast<size_t>(column + 1);
    if (index < column_widths.size())
        return column_widths[index];
    return column < 0 ? default_comment_width : default_column_width;
}
