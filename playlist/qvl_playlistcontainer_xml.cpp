// The page element of playlist files, and the page element of older files.
#include "playlist/qvl_playlistcontainer.h"

#include "core/qvl_utils.h"
#include "playlist/qvl_playlist.h"
#include "playlist/qvl_playlist_attributes.h"
#include "playlist/qvl_playlist_tree_writer.h"
#include "playlist/qvl_playlistitem.h"
#include "playlist/qvl_playlistrowcomment.h"
#include "widgets/qvl_xml_attributes.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>

namespace {

const char* const page_name = "QuorvellePlaylistContainerVersion2";
// column_name and comment_name are both written by write_part and looked up by the loading
// functions, so changing either one leaves those elements of already saved pages unread.
const char* const column_name = "PlaylistContainerCol";
const char* const comment_name = "PlaylistContainerRowComment";
const char* const legacy_row_name = "playlistelement";
// An older page has at least the trigger, keystone and command columns.
const int legacy_columns = 3;
// The values index the page's columns directly. load_legacy_xml creates at least legacy_columns
// columns, which keeps all three indexes in range.
enum legacy_column { legacy_trigger, legacy_keystone, legacy_command };

// Counts child elements only; text and XML comments between them are passed over, so the result
// equals the number of cells read_columns would read from a column.
int64_t count_children(const TiXmlElement& element)
{
    int64_t count = 0;
    for (const TiXmlElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement())
        ++count;
    return count;
}

// A width the element holds; none when missing or no finite number.
bool read_width(const TiXmlElement& element, const char* name, double& width)
{
    // NAN stands for "nothing read", so a missing attribute fails the finite test just as an
    // infinite one does. After a false result width holds no usable number, so callers must test
    // the result first.
    width = NAN;
    read_double_attribute(element, name, width);
    return std::isfinite(width);
}

} // namespace

// ---- Saving ----

void qvl_playlistcontainer::save_xml(TiXmlElement& parent)
{
    qvl_playlist_tree_writer writer(parent);
    write(writer);
}

// Runs the same steps as a caller that saves piece by piece, but in one go, so both ways give the
// same element.
void qvl_playlistcontainer::write(qvl_playlist_writer& writer)
{
    size_t part = 0;
    while (!write_part(writer, part)) {
    }
}

// Writes one step per call and advances part; true means the page is complete and must not be
// called again. The place is worked out anew from part each time, so the grid must not change
// between calls. With two columns of three cells, part 0 starts the page, 1 to 5 are the first
// column, 6 to 10 the second, and 11 writes all comments and the page's end.
bool qvl_playlistcontainer::write_part(qvl_playlist_writer& writer, size_t& part)
{
    size_t k = part++;
    if (k == 0) {
        writer.start(page_name);
        return false;
    }
    --k;
    for (int c = 0; c < column_count(); ++c) {
        const auto& column = columns[static_cast<size_t>(c)];
        // The column's start, its cells and its end.
        const size_t parts = column.size() + 2;
        // k counts from the start of this column; a step beyond its parts is carried over to the
        // next column.
        if (k >= parts) {
            k -= parts;
            continue;
        }
        if (k == 0) {
            writer.start(column_name);
            writer.attribute("ColWidth", format_xml_double(column_width(c)).c_str());
        } else if (k + 1 == parts) {
            writer.end();
        } else {
            // Step 0 was the column's start, so cell i is step i + 1. An empty column has just two
            // steps, start and end, and never gets here.
            column[k - 1]->write(writer);
        }
        return false;
    }
    // Comments carry no row number: read_comments matches them to rows by their order, so every
    // row must write one, even if its text is empty.
    for (size_t r = 0; r < row_comments.size(); ++r) {
        writer.start(comment_name);
        writer.text_attribute("RowComment", row_comments[r]->get_text());
        // The comment column, number -1, has no element of its own, so its width travels with the
        // first comment. A page without rows saves no comment width.
        if (r == 0)
            writer.attribute("RowCommentWidth", format_xml_double(column_width(-1)).c_str());
        writer.end();
    }
    writer.end();
    return true;
}

// ---- Loading ----

std::pair<int64_t, int64_t> qvl_playlistcontainer::grid_after_load(const TiXmlElement& element, int column,
                                                                   int row, std::pair<int64_t, int64_t> grid)
{
    // Works out the size a load would give without loading anything. The names refer into grid, so
    // the returned pair carries the changes. A grid of 4 columns and 10 rows, given an element of
    // two 12-cell columns at column 3, row 1, becomes 5 columns and 13 rows.
    auto& [columns_after, rows_after] = grid;
    const int64_t first_column = std::max(column, 0);
    const int64_t first_row = std::max(row, 0);
    int64_t k = 0;
    for (const TiXmlElement* col = element.FirstChildElement(column_name); col;
         col = col->NextSiblingElement(column_name), ++k) {
        rows_after = std::max(rows_after, first_row + count_children(*col));
        columns_after = std::max(columns_after, first_column + k + 1);
    }
    return grid;
}

std::pair<int64_t, int64_t> qvl_playlistcontainer::grid_after_legacy_load(const TiXmlElement& element)
{
    int64_t rows = 0;
    // Only the first row is found by name; later siblings count whatever they are called.
    // load_legacy_xml walks the same way, and the two must stay alike for this count to match the
    // rows loaded.
    for (const TiXmlElement* row = element.FirstChildElement(legacy_row_name); row; row = row->NextSiblingElement())
        ++rows;
    return {std::max(legacy_columns, qvl_playlist::grid_settings().first), rows};
}

void qvl_playlistcontainer::load_xml(const TiXmlElement& element, int column, int row)
{
    // A negative column asks for the whole page to be replaced; otherwise the element is laid over
    // the present grid from the given column and row.
    const bool replace = column < 0;
    if (replace)
        clear_grid();
    reading at;
    at.first_column = replace ? 0 : column;
    at.first_row = replace ? 0 : std::max(row, 0);
    // Taken after the possible clearing, and the least the page will have afterwards, so a small
    // element does not shorten it: three cells from row 2 reach row count 5, but a page of 10 rows
    // keeps 10.
    at.rows = row_count();
    read_columns(element, at, [] { return true; });
    end_load(element, at, replace);
}

// Replaces the page in as many calls as more demands, returning true once finished. The caller
// passes the same at each time, and the element must stay alive and unchanged meanwhile, because
// at points into it. read_columns sets begun, so the grid is cleared on the first call only.
bool qvl_playlistcontainer::load_part(const TiXmlElement& element, reading& at, const std::function<bool()>& more)
{
    if (!at.begun)
        clear_grid();
    if (!read_columns(element, at, more))
        return false;
    end_load(element, at, true);
    return true;
}

// Once the columns are read: the grid filled, the comments read.
void qvl_playlistcontainer::end_load(const TiXmlElement& element, const reading& at, bool replace)
{
    fill_grid(at.rows);
    read_comments(element, at.first_row, at.rows, replace);
    // Comes last because until fill_grid has run, columns can differ in length and hold empty
    // places.
    notify_cues_changed();
}

// Column k of the element goes to column first_column + k, its cells to the
// rows from first_row on, each replacing the cell there; false when more
// said to stop before the last.
bool qvl_playlistcontainer::read_columns(const TiXmlElement& element, reading& at, const std::function<bool()>& more)
{
    if (!at.begun) {
        at.begun = true;
        at.column = element.FirstChildElement(column_name);
        at.c = at.first_column;
        if (at.column)
            begin_column(at);
    }
    while (at.column) {
        // Has no start value, so a resumed call carries on with the item where it stopped. more is
        // asked before the cell is read, so a refusal skips nothing.
        for (; at.item; at.item = at.item->NextSiblingElement(), ++at.r) {
            if (!more())
                return false;
            column_cells& cells = columns[static_cast<size_t>(at.c)];
            // When first_row lies beyond the column's end, this leaves empty places above the
            // cell, which fill_grid fills later.
            if (cells.size() < static_cast<size_t>(at.r) + 1)
                cells.resize(static_cast<size_t>(at.r) + 1);
            const qvl_ptr<qvl_playlistitem> cell = new_cell(at.c, at.r);
            cell->load_xml(at.item, 0);
            discard_cell(cells[static_cast<size_t>(at.r)], false);
            cells[static_cast<size_t>(at.r)] = cell;
        }
        // at.r is now one past the last cell read: three cells from row 2 leave it at 5, giving 5
        // rows and a report of 3 cells.
        at.rows = std::max(at.rows, at.r);
        playlist.report_cells_read(at.r - at.first_row);
        at.column = at.column->NextSiblingElement(column_name);
        ++at.c;
        if (at.column)
            begin_column(at);
    }
    return true;
}

void qvl_playlistcontainer::begin_column(reading& at)
{
    // A column number beyond the right edge adds the columns between as well: number 5 on a page
    // of three makes six, and fill_grid gives the skipped ones their cells.
    if (columns.size() < static_cast<size_t>(at.c) + 1)
        columns.resize(static_cast<size_t>(at.c) + 1);
    double width = 0;
    if (read_width(*at.column, "ColWidth", width))
        set_column_width(at.c, width);
    at.r = at.first_row;
    at.item = at.column->FirstChildElement();
}

// Every column reaches the row count; empty places get cleared cells.
void qvl_playlistcontainer::fill_grid(int rows)
{
    for (size_t c = 0; c < columns.size(); ++c) {
        column_cells& cells = columns[c];
        // Cuts as well as lengthens, so rows must be no smaller than the longest column or cells
        // are lost.
        cells.resize(static_cast<size_t>(rows));
        for (size_t r = 0; r < cells.size(); ++r) {
            if (!cells[r])
                cells[r] = new_cell(static_cast<int>(c), static_cast<int>(r));
        }
    }
}

// Comments of the element fill the rows from first_row on that have none;
// rows left without one get their number.
void qvl_playlistcontainer::read_comments(const TiXmlElement& element, int first_row, int rows, bool replace)
{
    if (row_comments.size() < static_cast<size_t>(rows))
        row_comments.resize(static_cast<size_t>(rows));
    int r = first_row;
    for (const TiXmlElement* comment = element.FirstChildElement(comment_name); comment && r < rows;
         comment = comment->NextSiblingElement(comment_name), ++r) {
        qvl_ptr<qvl_playlistrowcomment>& place = row_comments[static_cast<size_t>(r)];
        // The element is used up even though its row keeps its own comment, so the following ones
        // still meet their own rows.
        if (place)
            continue;
        place = make_row_comment(r);
        wxString text;
        read_text_attribute(*comment, "RowComment", text);
        place->set_text(text);
        double width = 0;
        // Only a replacing load takes over the comment width; laying cells over a page leaves its
        // layout alone.
        if (replace && read_width(*comment, "RowCommentWidth", width))
            set_column_width(-1, width);
    }
    for (size_t i = 0; i < row_comments.size(); ++i) {
        if (!row_comments[i])
            row_comments[i] = make_row_comment(static_cast<int>(i));
    }
}

void qvl_playlistcontainer::load_legacy_xml(const TiXmlElement& element)
{
    clear_grid();
    columns.resize(static_cast<size_t>(std::max(legacy_columns, qvl_playlist::grid_settings().first)));
    int r = 0;
    for (const TiXmlElement* row = element.FirstChildElement(legacy_row_name); row;
         row = row->NextSiblingElement(), ++r)
        read_legacy_row(*row, r);
    playlist.report_cells_read(static_cast<int64_t>(r) * column_count());
    notify_cues_changed();
}

// A row of an older file: a trigger cell, a keystone cell and a command cell.
void qvl_playlistcontainer::read_legacy_row(const TiXmlElement& element, int row)
{
    // Every column gets a cell, including those beyond the three known ones, so all columns stay
    // equally long and back() is this row's cell. Rows must therefore come in order from 0.
    for (size_t c = 0; c < columns.size(); ++c)
        columns[c].push_back(new_cell(static_cast<int>(c), row));
    qvl_playlistitem& keystone = *columns[legacy_keystone].back();
    read_text_attribute(element, "keystonefile", keystone.keystone_filename);
    if (keystone.keystone_filename.Contains("qvlkeystone"))
        keystone.type = qvl_playlistitem::type_keystone;
    else
        keystone.keystone_filename.clear();
    qvl_playlistitem& command = *columns[legacy_command].back();
    read_text_attribute(element, "iocommand", command.io_command);
    if (!command.io_command.empty())
        command.type = qvl_playlistitem::type_io_command;

    qvl_playlistitem& trigger = *columns[legacy_trigger].back();
    trigger.type = qvl_playlistitem::type_trigger;
    trigger.clear_on_end = true;
    trigger.clip_play_mode.clear();
    read_text_attribute(element, "playmode", trigger.clip_play_mode);
    read_int32_attribute(element, "fadeintime", trigger.fade_in_time);
    read_int32_attribute(element, "fadeouttime", trigger.fade_out_time);
    read_int32_attribute(element, "preloadnumber", trigger.preload_index);
    int64_t crossfade = 0;
    int64_t crossfade_manual = 0;
    read_int32_attribute(element, "crossfade", crossfade);
    read_int32_attribute(element, "crossfade_manual", crossfade_manual);
    // The manual flag is tested last and wins: with crossfade and crossfade_manual both 1 the mode
    // is manual. With both 0 or missing it stays default.
    trigger.clip_trigger_mode = qvl_playlistitem::mode_default;
    if (crossfade != 0)
        trigger.clip_trigger_mode = qvl_playlistitem::mode_auto;
    if (crossfade_manual != 0)
        trigger.clip_trigger_mode = qvl_playlistitem::mode_manual;

    const qvl_ptr<qvl_playlistrowcomment> comment = make_row_comment(row);
    wxString title;
    read_text_attribute(element, "playtitle", title);
    // The title is set even when empty, so such a row does not keep the text its new comment came
    // with.
    comment->set_text(title);
    row_comments.push_back(comment);
}
