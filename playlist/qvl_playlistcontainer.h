#pragma once
// A page of the cue playlist: a grid of cells in columns and rows with a row
// comment beside each row. The current row is the one the next trigger runs;
// triggering runs the row's cell of every column from left to right, tells
// the cells above them that a later row started and makes the next row
// current. Rows also fire from cells (auto step, a clip's end), from MIDI
// timecode reaching a comment "hh:mm:ss:ff", and from "Go to cue", which
// looks the row up by its comment. The page keeps the cells that have put a
// clip on a layer, by column, for the cells that fade or clear them.
//
// Its element in playlist files is "QuorvellePlaylistContainerVersion2";
// older files hold "playlistcontainer" pages, which it reads too.
//
// Main thread only.
#include "widgets/qvl_button.h"

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

class qvl_playlist_writer;
class TiXmlElement;
class qvl_layer;
class qvl_playlist;
class qvl_playlistitem;
class qvl_playlistrowcomment;

class qvl_playlistcontainer : public qvl_button {
public:
    // The current row, or the last auto step's row, when there is none.
    static constexpr int32_t no_row = -33;
    // Widths of a column and of the comment column when none is stored.
    static constexpr double default_column_width = 9;
    static constexpr double default_comment_width = 4.5;
    // Row comments are linked to their page with this base plus the row.
    static constexpr int comment_link_base = 100;
    // The panel's cue display may have changed (the page's link state).
    static constexpr int state_cues_changed = 13;
    // The page's box.
    static constexpr float page_width = 29;
    // A column, the comment column too, is never narrower.
    static constexpr double narrowest_column = 1;
    static constexpr float page_height = 16.5f;
    // Rows follow each other at this distance; cells are 1 high.
    static constexpr float row_step = 1.05f;

    // The grid of the settings (/windows/misc/playlistgrid cols and rows),
    // or an empty one.
    explicit qvl_playlistcontainer(qvl_playlist& playlist, bool default_grid = true);
    ~qvl_playlistcontainer() override;

    int get_type() const override { return qvl_kind_playlistcontainer; }
    // The page's box and, clipped to it and scrolled by the panel's scroll
    // bars, the rows in view with their comments and cells, and an open
    // frame around the row that ran last.
    void draw() override;
    // Clicks and edits of the row comments.
    void on_linked_value(const qvl_linkmessage& message) override;
    // Appends the page element.
    void save_xml(TiXmlElement& parent) override;
    // Writes the element save_xml appends.
    void write(qvl_playlist_writer& writer);
    // Writes the next part of that element, counted by part from 0: its
    // start, then of each column its start, each cell and its end, then the
    // row comments and its end. Whether the element is whole.
    bool write_part(qvl_playlist_writer& writer, size_t& part);

    // ---- Grid ----

    // An empty grid of that many columns and rows (comments "1", "2", ...).
    void resize(int columns, int rows);
    void clear_grid();
    // Forgets the selection and fired cues, releases the layers and goes to
    // the first row (none on a page of one row or less).
    void reset_state();
    // The same but keeps the selected cell; true when row 0 became current.
    bool rewind();
    void release_layers();
    // The grid edits of a cell's menu at the cell's place: insert or
    // remove one cell, a whole row or a whole column. Removed cells and
    // comments are deleted at the widget registry's next pass.
    void edit_grid(int column, int row, bool insert, bool whole_row, bool whole_column);
    qvl_ptr<qvl_playlistrowcomment> make_row_comment(int row);

    // ---- Queries ----

    // Empty outside the grid.
    qvl_ptr<qvl_playlistitem> cell_at(int column, int row) const;
    qvl_playlist& get_playlist() const { return playlist; }
    int column_count() const { return static_cast<int>(columns.size()); }
    int row_count() const;
    int32_t get_current_row() const { return current_row; }
    bool has_previous_row() const { return current_row > 0; }
    bool has_next_row() const { return current_row < row_count(); }
    // The row's comment, or for a number the caption of the row's first
    // trigger cell; "-" outside the grid.
    wxString row_label(int row) const;
    wxString previous_row_label() const { return row_label(current_row - 1); }
    wxString current_row_label() const { return row_label(current_row); }
    // The current row counted from 1; empty outside the grid.
    wxString current_row_number_text() const;
    // The time left of the row that ran last, else of the first cell that
    // holds a layer.
    int64_t running_time();
    // The first row whose comment starts with the text; -1 when none.
    int find_row_comment(const wxString& text) const;
    wxString row_comment_text(int row) const;
    // The comment of the row; empty outside the grid.
    qvl_ptr<qvl_playlistrowcomment> row_comment(int row) const;
    std::vector<qvl_ptr<qvl_playlistitem>> get_layer_holders(int column) const;
    std::vector<double> get_column_widths() const { return column_widths; }
    const qvl_ptr<qvl_playlistitem>& get_selected_cell() const { return selected_cell; }
    int64_t get_last_auto_step_row() const { return last_auto_step_row; }

    // ---- Commands ----

    bool select_row(int row, bool scroll);
    bool step_forward() { return select_row(current_row + 1, true); }
    bool step_back();
    // Runs the current row, unless (wait_check) the cell above waits for
    // its clip's end first.
    void trigger_row(bool wait_check);
    // A cell asks to go on; each row steps the page once until a row is
    // selected again. Whether the page triggered.
    bool auto_step(const qvl_playlistitem& cell);
    // The latest cue at or before the timecode selects its row and asks the
    // panel to fire it, once until the page rewinds; false without one.
    bool on_timecode(const wxString& timecode);
    // Selects the row after the first comment that starts with the text.
    bool go_to_cue(const wxString& text, bool scroll);
    void set_selected_cell(const qvl_ptr<qvl_playlistitem>& cell);
    void select_cell(int column, int row);
    // An empty layer takes the cell out of its column's holders.
    void set_layer_holder(qvl_playlistitem& cell, const qvl_ptr<qvl_layer>& layer);
    // Deletes the layers of the column's holders; whether any went.
    bool clear_column(int column);
    void set_paused(bool paused);
    void prepare_media();
    void cancel_conditions();
    // Column -1 is the comment column. The width is held within the
    // narrowest column and the page's width, whether an edge drag or a file
    // sets it.
    void set_column_width(int column, double width);
    void set_column_widths(const std::vector<double>& widths);
    double column_width(int column) const;

    // ---- File element ----

    // Where a load of a page element has come to.
    struct reading {
        int first_column = 0;
        int first_row = 0;
        // The rows the page has so far.
        int rows = 0;
        bool begun = false;
        // The column element read, the next cell element in it and their
        // places; none once the columns are read.
        const TiXmlElement* column = nullptr;
        const TiXmlElement* item = nullptr;
        int c = 0;
        int r = 0;
    };
    // Reads a page element; a column below 0 replaces the page, otherwise
    // the element is merged in at that column and row.
    void load_xml(const TiXmlElement& element, int column, int row);
    // Reads the element in place of the page a cell after another for as
    // long as more says so, going on where the last call ended; whether the
    // page is read whole.
    bool load_part(const TiXmlElement& element, reading& at, const std::function<bool()>& more);
    // Reads the page element of older files.
    void load_legacy_xml(const TiXmlElement& element);
    // The grid (columns, rows) that reading the element into a page of the
    // given grid makes; the same for a page of older files.
    static std::pair<int64_t, int64_t> grid_after_load(const TiXmlElement& element, int column, int row,
                                                       std::pair<int64_t, int64_t> grid);
    static std::pair<int64_t, int64_t> grid_after_legacy_load(const TiXmlElement& element);

private:
    using column_cells = std::vector<qvl_ptr<qvl_playlistitem>>;
    using holder_set = std::map<const qvl_playlistitem*, qvl_ptr<qvl_playlistitem>>;

    qvl_ptr<qvl_playlistitem> new_cell(int column, int row);
    // Takes the cell out of the holders; deleted now or at the registry's
    // next pass.
    void discard_cell(const qvl_ptr<qvl_playlistitem>& cell, bool deferred);
    void discard_comment(const qvl_ptr<qvl_playlistrowcomment>& comment, bool deferred);
    void renumber();
    void insert_row(int row);
    void insert_column(int column);
    void insert_cell(int column, int row);
    void remove_row(int row);
    void remove_column(int column);
    void remove_cell(int column, int row);
    void notify_cues_changed();
    void scroll_to(int row);
    // The timecode comments by text, rebuilt when a comment's text changed.
    const std::map<wxString, int>& cue_rows();
    // Merge and replace steps of load_xml.
    bool read_columns(const TiXmlElement& element, reading& at, const std::function<bool()>& more);
    void begin_column(reading& at);
    void end_load(const TiXmlElement& element, const reading& at, bool replace);
    void read_comments(const TiXmlElement& element, int first_row, int rows, bool replace);
    void fill_grid(int rows);
    void read_legacy_row(const TiXmlElement& element, int row);
    void draw_grid();
    void draw_column(int column, float x, float scrolled, bool running);
    void draw_current_row_marker(float comment_width, float widths);

    qvl_playlist& playlist;
    std::vector<column_cells> columns;
    std::vector<double> column_widths;
    std::vector<qvl_ptr<qvl_playlistrowcomment>> row_comments;
    int32_t current_row = no_row;
    qvl_ptr<qvl_playlistitem> selected_cell;
    int64_t last_auto_step_row = no_row;
    std::map<int64_t, holder_set> layer_holders;
    std::set<wxString> fired_timecodes;
    // The comment texts the cue map was built from, and the map.
    std::vector<wxString> cue_texts;
    std::map<wxString, int> cues;
};
