#pragma once
// The cue playlist panel of the editor's playlist tab: its pages of cells,
// the transport controls (children "GoToStart", "GoToPrev", "Play",
// "SkipToNext", "Pause", "GoToNext" and "GoToCue", so that "/qvl/playlist/"
// and a label reaches them), the cue and time display, two scroll bars, the
// playlist's undo history and its file ("*.qvlplaylist"). Its current page is
// the one the transport acts on.
//
// It takes the timecode of the MIDI input: any thread hands over the time
// ("hh:mm:ss:ff") and the rewind of a full-frame message, and the playlist's
// per-frame update passes a time that is not earlier than the last one to
// its pages, which fire the cue rows it reaches.
//
// Main thread only, but for the timecode hand-over.
#include "core/qvl_filesaveable.h"
#include "core/qvl_load_under_way.h"
#include "core/qvl_thread_result.h"
#include "io/qvl_timecode_receiver.h"
#include "playlist/qvl_playlistcontainer.h"
#include "widgets/qvl_undoable.h"
#include "widgets/qvl_widget.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class TiXmlDocument;
class qvl_button;
class qvl_show_file;
class qvl_internalvalueforwarding_textbutton;
class qvl_panel;
class qvl_pausebutton;
class qvl_playbutton;
class qvl_playlistcontainer;
class qvl_playlist_text_writer;
class qvl_playlist_writer;
class qvl_preloadloadprogress;
class qvl_scrollbar;
class qvl_textbutton;

class qvl_playlist : public qvl_widget,
                     public qvl_filesaveable,
                     public qvl_undoable<std::string>,
                     public qvl_timecode_receiver {
public:
    // Link ids of the transport controls.
    enum transport_link {
        link_go_to_start = 1007,
        link_go_to_previous = 1008,
        link_play = 1009,
        link_pause = 1010,
        link_go_to_next = 1011,
        link_skip_to_next = 1012,
        link_go_to_cue = 1013,
    };
    qvl_playlist();
    ~qvl_playlist() override;

    int get_type() const override { return qvl_kind_playlist; }
    // From the bottom: the property panel with the selected cells'
    // controls, the horizontal scroll bar, the pages side by side with the
    // vertical scroll bar, the transport line and the cue line.
    void draw() override;
    // The timecode, a requested rewind, a requested trigger.
    void update() override;
    // The transport controls, page clicks and the pages' cue notices.
    void on_linked_value(const qvl_linkmessage& message) override;
    void undo() override { step_back(); }
    void redo() override { step_forward(); }
    // The playlist as its file holds it; empty while undo is switched off
    // (/windows/misc/playlistgrid checkbox_playlist_undo).
    std::string get_state() override;
    // Reads a snapshot, keeping the page, row, cell, widths and scrolling.
    void set_state(std::string state) override;

    // ---- Timecode (any thread) ----

    void set_timecode(const wxString& text) override;
    void request_timecode_reset() override { timecode_reset_requested = true; }
    // The last time handed over, and the last one the update passed on;
    // "XX:XX:XX:XX" when none.
    wxString incoming_timecode();
    wxString last_timecode();

    // ---- Pages ----

    // A page at the end: of the settings' grid, or without cells.
    void add_page(bool default_grid = true);
    int page_count() const { return static_cast<int>(pages.size()); }
    qvl_playlistcontainer& page(int index) const { return *pages.at(static_cast<size_t>(index)); }
    int get_current_page() const { return current_page; }
    // The cells of all pages.
    int64_t cell_count() const;
    bool has_current_page() const { return current_page >= 0 && current_page < page_count(); }
    // Every page becomes an empty grid of the settings ("Clear Playlist");
    // false, reported and nothing changed, when the pages would then hold
    // more cells than a playlist holds.
    bool apply_grid_settings();
    // The settings' grid, each number within its bounds.
    static std::pair<int, int> grid_settings();

    // ---- Transport ----

    void play();
    void toggle_pause();
    void go_to_next();
    void go_to_previous();
    void skip_to_next();
    void resume_all();
    void rewind();
    void prepare_all_pages();
    // The current page fires its current row at the next update.
    void request_trigger() { pending_trigger = true; }
    bool is_paused() const { return paused; }
    void refresh_cue_display();
    int64_t current_running_time();
    qvl_scrollbar& vertical_scrollbar() const { return *vertical_scrollbar_; }
    qvl_scrollbar& horizontal_scrollbar() const { return *horizontal_scrollbar_; }
    // The cue display: the cue that ran and its time left, the next cue and
    // its time.
    const qvl_textbutton& left_cue() const { return *left_cue_field; }
    const qvl_textbutton& left_time() const { return *left_time_field; }
    const qvl_textbutton& right_cue() const { return *right_cue_field; }
    const qvl_textbutton& right_time() const { return *right_time_field; }
    const qvl_panel& get_property_panel() const { return *property_panel; }

    // ---- Undo ----

    void set_undo_recording(bool on) { undo_recording = on; }
    // A snapshot after an edit, while recording is on; the edit counts as a
    // change.
    void record_undo();
    // Counts every change of the cells and pages (edits, loads, undo steps),
    // for whoever keeps the playlist as it changes.
    void note_change() { ++change_count; }
    int64_t changes() const { return change_count; }

    // ---- File ----

    // Writes the root element with its pages.
    void write(qvl_playlist_writer& writer);
    // Appends the playlist's root element to the document.
    void write_xml(TiXmlDocument& document);
    // The file's text, as TinyXML prints the document of write_xml.
    std::string document_text();
    // The same text printed a part of a page after another (a cell, say)
    // for as long as state_printing lasts in a call; none while parts are
    // left (the next call goes on with them, or begins again when the
    // playlist changed).
    std::optional<std::string> state_text();
    static constexpr std::chrono::milliseconds state_printing{50};
    bool save_file(const wxFileName& file_name) override;
    bool load_file(const wxFileName& file_name) override;
    // A column below 0 replaces the pages; otherwise the file is merged in
    // at that column and row. False, reported, and nothing changed when the
    // file cannot be read, is no playlist, is too large or would make a page
    // with columns but no rows.
    bool load_file(const wxString& path, int column, int row);
    // Whether a load is under way in frame steps (load_from in a load asked
    // for from outside).
    bool loading_in_steps() const { return steps_ != nullptr; }
    // The file as a replacing load reads it, without loading it.
    file_check checker() const override;
    // Reads a document into the pages; false, the reason in problem, and
    // nothing changed when it would make more pages or cells than a playlist
    // holds, or a page with columns but no rows.
    bool load_xml(const TiXmlDocument& document, int column, int row, wxString& problem);
    // Why the playlist's file, as a save would write it now, could not be
    // read back (qvl_playlist_bounds); empty when it could.
    wxString size_fault();
    // Runs the edit, which says whether it changed the playlist; when the
    // playlist then passes what its file may hold, it goes back to what it
    // was and the refusal is reported after the text. Whether the edit
    // stays.
    bool edit_within_bounds(const wxString& refused, const std::function<bool()>& edit);
    // A page reports how many cells it has read.
    void report_cells_read(int64_t cells);

    // ---- Dialogs ----

    // Merges a chosen playlist file in at a column and row the user picks;
    // the current file stays. Whether a file was merged.
    bool insert_playlist();
    // The merge of insert_playlist; a merge whose file would pass what a
    // playlist file may hold is undone and reported.
    bool insert_file(const wxString& path, int column, int row);
    // The wizard that fills a column of the current page with trigger cells
    // of preload places or of text lines.
    void preload_to_playlist();

protected:
    // A replacing load asked for from outside (qvl_pending_loads) reads and
    // parses the file on a thread of its own; a later update loads what it
    // read once it is done, or names the refusal in the log. A newer load
    // replaces it.
    bool began_load_in_steps(const wxString& path) override;

private:
    // A file read and parsed, its root a playlist's; otherwise none and why.
    struct file_read {
        std::shared_ptr<TiXmlDocument> document;
        wxString problem;
    };
    // The load in frame steps: the show is half loaded while it is under
    // way. Once the file is read, its pages are made a cell after another
    // while step_budget_ns of processor time lasts in each step, and they
    // take the place of the pages at the end.
    struct steps_load {
        wxString path;
        qvl_thread_result<file_read> reading;
        qvl_load_under_way under_way;
        std::optional<file_read> read;
        // The page element read now, and the pages made so far.
        const TiXmlElement* element = nullptr;
        qvl_playlistcontainer::reading at;
        // Pages made and not taken go with it.
        std::vector<qvl_ptr<qvl_playlistcontainer>> made;
        ~steps_load();
    };
    static constexpr int64_t step_budget_ns = 50'000'000;

    // Reads and parses the opened file; any thread.
    static file_read read_file(const qvl_show_file& file);
    // Loads what was read of the file at the path; false, reported, when it
    // cannot be loaded.
    bool load_read(const wxString& path, const file_read& read, int column, int row);
    static void report_refusal(const wxString& path, const wxString& problem);
    void step_load();
    // Whether the file read is one to load in steps; refused and reported
    // otherwise (or loaded at once, a file of older pages).
    bool begin_pages(steps_load& load);
    // Makes cells of the pages while the step's budget lasts; whether all are made.
    bool make_pages(steps_load& load);
    // The pages made take the place of the playlist's.
    void take_pages(std::vector<qvl_ptr<qvl_playlistcontainer>> made);
    void build_transport();
    void go_to_row(float value);
    void ask_for_cue();
    void take_timecode();
    void reset_timecodes();
    void delete_pages();
    // The file read and checked as a load at the column and row reads it;
    // false with the reason.
    file_read read_document(const wxString& path, int column, int row) const;
    bool fits_in(const TiXmlElement& root, int column, int row, int64_t& cells, wxString& problem) const;
    // fits_in for a replacing load, which reads the pages the root holds
    // and nothing of the playlist's; any thread.
    static bool fits_whole(const TiXmlElement& root, int64_t& cells, wxString& problem);
    // Why the pages and the text written of them could not be read back.
    wxString written_fault(const qvl_playlist_text_writer& written) const;
    // Reads a snapshot of the playlist's own text, keeping the page, row,
    // cell, widths and scrolling; false, reported after the text, when it
    // cannot be read.
    bool restore(const std::string& state, const wxString& refused);
    // Loads the document in place of the pages, keeping the page, row,
    // cell, widths and scrolling; false with the reason when it cannot.
    bool load_keeping_view(const TiXmlDocument& document, wxString& problem);
    void read_pages(const TiXmlElement& root, int column, int row);
    void draw_property_panels();
    void draw_pages();
    void draw_transport();
    // Milliseconds as hours, minutes and seconds.
    static wxString time_text(int64_t milliseconds);

    bool pending_trigger = false;
    std::atomic<bool> timecode_reset_requested{false};
    bool undo_recording = false;
    int64_t change_count = 0;
    // The state text being printed, of the playlist of that change count:
    // the pages printed so far, and the parts of the next one.
    std::unique_ptr<qvl_playlist_text_writer> state_writer;
    int64_t state_changes = 0;
    size_t state_pages = 0;
    size_t state_parts = 0;
    qvl_ptr<qvl_playbutton> play_button;
    qvl_ptr<qvl_pausebutton> pause_button;
    qvl_ptr<qvl_button> step_next_button;
    qvl_ptr<qvl_button> skip_to_next_button;
    qvl_ptr<qvl_button> step_previous_button;
    qvl_ptr<qvl_button> step_first_button;
    qvl_ptr<qvl_internalvalueforwarding_textbutton> goto_cue_button;
    // Draw order: step-first, step-previous, play, skip-to-next, pause, step-next.
    std::vector<qvl_ptr<qvl_button>> transport;
    qvl_ptr<qvl_textbutton> left_time_field;
    qvl_ptr<qvl_textbutton> right_time_field;
    qvl_ptr<qvl_textbutton> left_cue_field;
    qvl_ptr<qvl_textbutton> right_cue_field;
    qvl_ptr<qvl_panel> property_panel;
    int current_page = 0;
    std::vector<qvl_ptr<qvl_playlistcontainer>> pages;
    qvl_ptr<qvl_scrollbar> vertical_scrollbar_;
    qvl_ptr<qvl_scrollbar> horizontal_scrollbar_;
    bool paused = false;
    // The timecode texts, guarded by the mutex.
    wxString incoming_timecode_;
    wxString last_timecode_;
    std::mutex timecode_mutex;
    // A long load's progress window and count.
    std::unique_ptr<qvl_preloadloadprogress> progress;
    // The load asked for from outside that is under way.
    std::unique_ptr<steps_load> steps_;
    int64_t cells_to_read = 0;
    int64_t cells_read = 0;
};
