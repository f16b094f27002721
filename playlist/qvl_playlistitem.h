#pragma once
// A cell of a playlist page: one cue action of its row. When the page fires
// the row the cell runs by its type: it puts a preload clip or a text on a
// layer and fades it in, fades or clears the layers that cells of its column
// placed, steps the page on after a delay, runs an IO command, loads a
// keystone file, jumps to another row when a time or date condition holds,
// or sends a DMX or MIDI value. Whatever happens later is a one-shot value
// condition on the cell or on its clip, whose code comes back to the cell.
//
// Its element in playlist files is "PlaylistItem"; its caption is the cell's
// comment. Its place (column, row) is kept by its page.
//
// Main thread only.
#include "playlist/qvl_playlistcontrols.h"
#include "widgets/qvl_textbutton.h"

#include <cstdint>
#include <optional>

class qvl_playlist_writer;
class TiXmlElement;
class qvl_clip;
class qvl_layer;
class qvl_playlistcontainer;
class qvl_preloadclip;

class qvl_playlistitem : public qvl_textbutton {
public:
    // What the cell does when its row fires.
    enum cell_type : int32_t {
        type_none = 0,
        type_trigger = 1,
        type_fade = 2,
        type_auto_step = 3,
        type_clear = 4,
        type_io_command = 5,
        type_keystone = 6,
        type_time_condition = 7,
        type_date_condition = 8,
        type_dmx = 9,
        type_midi = 10,
    };
    // The codes that the cell's conditions deliver as link ids.
    enum condition_code : int {
        code_clip_end = 26,
        code_delete_layer = 27,
        code_auto_step = 28,
        code_clip_wait = 29,
    };
    // No preload place: a trigger cell that names none triggers nothing.
    static constexpr int64_t no_preload = -33;

    // Advance modes (clip_trigger_mode) and the trigger sources.
    static inline const char* const mode_default = "default";
    static inline const char* const mode_auto = "auto";
    static inline const char* const mode_manual = "manual";
    static inline const char* const mode_manual_end_clip = "manual, end clip";
    static inline const char* const source_media = "media";
    // The condition words, stored untranslated; a file may hold them
    // translated into the language of the user interface.
    static inline const char* const token_after = "After";
    static inline const char* const token_before = "Before";
    static inline const char* const token_go_to = "Go to";
    static inline const char* const token_go_forward = "Go forward";
    static inline const char* const token_go_back = "Go back";

    // A cleared cell of the page at (column, row).
    qvl_playlistitem(qvl_playlistcontainer& page, int column, int row);

    int get_type() const override { return qvl_kind_playlistitem; }
    // Edits of the property controls (link ids 0 to 25) and the condition
    // codes.
    void on_linked_value(const qvl_linkmessage& message) override;
    // Appends a "PlaylistItem" element.
    void save_xml(TiXmlElement& parent) override;
    // Writes the element save_xml appends.
    void write(qvl_playlist_writer& writer);
    // Reads a "PlaylistItem" element: what it holds replaces the fields,
    // what it lacks leaves them; the place is not read.
    void load_xml(const TiXmlElement* element, int64_t load_offset) override;

    // Every field to its default but the DMX and MIDI numbers, the two range
    // texts, the action word and the place.
    void clear_cell();
    // A fresh draw from the range text ("3-3", "1,4,7"), when there is one.
    void pick_preload_index();
    void pick_jump_amount();
    // Links the shared property controls to this cell and shows its values
    // in them; a value outside a control's range shows clamped and the cell
    // keeps its own.
    void bind_panel();

    // ---- Drawing ----

    // The cell in the page's grid, in the colour the page set: its caption
    // by type, waiting and fired looks, progress bar and drop marker.
    void draw_cell();
    // The property controls of the cell's type, laid out in the cell's box.
    void draw_panel();
    // The preload clip that a trigger cell names; empty when the place
    // does not exist.
    qvl_ptr<qvl_preloadclip> preload_clip() const;

    // ---- Editing with the mouse ----

    // A press selects the cell, a drag marks the cell under the pointer, a
    // release moves (with Shift copies) the cell onto another cell or
    // clears it on the beat panel, a right release opens the cell's menu.
    void on_mouse(qvl_mouseevent& event) override;
    // The right edge dragged: the width of the cell's column, at least 1.
    void on_resize(const qvl_floatrect& box) override;
    // This cell takes every field of the source but the place; the source
    // is cleared unless Shift is held. Records an undo step.
    void transfer_from(qvl_playlistitem& source);
    // Takes the fields, the caption among them, but not the place.
    void copy_fields(const qvl_playlistitem& source);

    // ---- Run time ----

    // Runs the cell by its type.
    void run();
    // A later row of the page has fired; this cell lies above it.
    void on_later_row();
    // "manual, end clip": the page waits for the end of this cell's clip.
    bool waits_for_clip_end() const;
    // Whether the cell's layer holds a clip.
    bool holds_clip() const;
    // The page runs its current row once this cell's clip nears its end.
    void wait_for_clip_end();
    // Asks the cell's medium to prepare ahead (trigger cells).
    void prepare_media();
    void pause_clip(bool paused);
    // Ends the cell's waits: its auto step and the wait for its clip's end.
    void cancel_timer();
    // Takes the cell's layer out and ends its conditions.
    void release_layer();
    int64_t get_time_left_ms() const;

    // ---- Place ----

    qvl_playlistcontainer& get_page() const { return page; }
    int get_column() const { return column; }
    int get_row() const { return row; }
    void set_place(int new_column, int new_row);

    // ---- Fields, by the names of their attributes ----

    int32_t type = type_none;
    int64_t fade_in_time = 1000;     // ms
    int64_t fade_out_time = 1000;    // ms; also the lead of the clip's end
    int64_t repeat_playback = 0;     // plays added before the clip's end
    int64_t dmx_channel = 0;
    int64_t dmx_value = 0;           // 0..255
    int64_t midi_device = 0;         // the channel of the control change
    int64_t midi_channel = 0;        // the controller number
    int64_t midi_value = 0;          // 0..127
    bool clear_on_end = true;
    bool clear_after_fade = false;
    wxString clip_play_mode;
    wxString clip_trigger_mode;
    wxString preload_trigger_text_or_media;
    wxString io_command;
    wxString keystone_filename;
    int64_t preload_index = no_preload; // from 1
    wxString preload_index_string;
    wxString preload_title_text_string;
    int64_t cond_jump_amount = 0;
    wxString cond_jump_name;
    wxString cond_jump_amount_string;
    int64_t auto_step_started_ms = 0; // global clock; 0 while none runs
    int64_t fade_target_time = 1000;  // ms
    double fade_target_value = 0;
    wxString cond_switch_token;
    wxString cond_action_token;
    wxString cond_backforth_token;
    // Milliseconds since 1970-01-01 00:00 UTC; none is the invalid date.
    std::optional<int64_t> cond_date_token;
    int64_t cond_time_token = 0; // ms after midnight
    // The layer the cell last put a clip on.
    qvl_ptr<qvl_layer> layer;
    bool condition_fired = false;
    bool drop_marker = false;
    bool waiting = false;

private:
    void read_fields(const TiXmlElement& element);
    qvl_ptr<qvl_widget> self();
    // An edit of a property control, when it comes with the control's state.
    void apply_edit(int link_id, int state);
    // The caption the cell's type gives it.
    void update_caption();
    float progress() const;
    // Puts the preload clip or a text on a layer; the fade-in target and the
    // medium, or false when nothing was put.
    bool place_media(float& target, int& medium_kind);
    bool place_text();
    void trigger_media();
    void add_end_conditions(qvl_clip& clip, int medium_kind);
    void fade_out_and_advance();
    void delete_layer();
    void fade_column();
    void start_auto_step();
    void issue_io_command();
    void load_keystone();
    void test_time();
    void test_date();
    void jump();
    // Whether the text is the word, untranslated or translated.
    static bool is_token(const wxString& text, const char* word);
    static wxString untranslated_token(const wxString& text);

    qvl_playlistcontainer& page;
    int column;
    int row;
    // Keeps the shared property controls while the cell lives.
    qvl_playlistcontrols::user controls_user;
};
