#pragma once
// What the application core calls in the other subsystems, in one place. The
// comment names the subsystem; a call whose subsystem is still to come is a
// plain no-op until that subsystem fills it.
#include "widgets/qvl_widget_services.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class wxKeyEvent;
class wxMouseEvent;

// The widget toolkit's part of these lists: widgets/qvl_widget_services.h.

// Object graph, in build order.
void register_tool_dialogs();     // tool dialogs: the routes' expression editor, the script console,
                                  // the cache check's compression question
void create_media_manager();      // media and clips
void create_effects_manager();    // mixer
void acquire_address_resolver();  // control inputs: receiver addresses
void create_track_and_layer_managers(); // mixer: built track first, appended layer first
void create_set_and_editor();     // mixer: the set (loads the start set) and the editor
void create_beat_panel();         // video and audio engine
void create_osc_manager();        // control inputs
void create_input_devices();      // control inputs: DMX, MIDI, timer, keyboard, TUIO
void create_device_map();         // control inputs: programmable device map

// The show's state (core/qvl_show_state): the keystone layout, the playlist
// and the preload bank come back as a stop left them, and with the set they
// are kept as they change.
void create_show_state();           // application core: once the set and the editor exist
void keep_show_state(int64_t now_ms); // application core: the frame step, on a clock that only goes on
void write_show_state();            // application core: at every stop, before anything goes
bool write_taken_show_state();      // application core: the display is lost; any thread
void destroy_show_state();          // application core

// Object graph teardown.
void destroy_osc_manager();         // control inputs
void destroy_input_devices();       // control inputs: MIDI, DMX, keyboard, TUIO, timer
void release_address_resolver();    // control inputs: receiver addresses
void destroy_effects_manager();     // mixer
void destroy_media_manager();       // media and clips

// Frame step.
void poll_osc();              // control inputs
void update_media();          // media and clips
void media_housekeeping();    // media and clips
void process_io_events();     // control inputs

// Main canvas.
void lay_out_top_level_widgets(float gui_height, float strip_height); // mixer, video engine
void refresh_media_after_resize();    // media and clips
void nudge_wheel_target(const wxString& address, double step); // control inputs: receiver addresses
void give_key_to_keyboard(wxKeyEvent& event, bool down); // control inputs
void give_char_to_clip_under_pointer(const wxKeyEvent& event); // media and clips

// Start-up and shutdown.
bool open_start_document(const wxString& name);  // application core: show-file lists; whether it loaded
void activate_shown_track();                     // mixer: tracks
void simulate_event_list(const wxString& command); // control inputs
void fire_system_start_event();                  // control inputs
bool password_gate_passes();                     // application core: password lock
bool save_show(); // mixer: the packed show or the set the title names (a shipped one to another file)
bool load_set_file(const wxString& name);                          // mixer; whether it loaded
bool no_last_set_yet(); // mixer: a start set was asked for and none loaded, nor a last set in its place
void play_restored_patch(); // mixer: the patch that played when the last set the start loaded was written
// A document with unsaved changes: its name as Exit's question names it
// ("the show \"gig.qvs\"") and how to save it.
struct unsaved_document {
    wxString name;
    std::function<bool()> save;
};
std::vector<unsaved_document> unsaved_documents(); // mixer: the show, the keystone layout
void open_media_files_at(const wxArrayString& names, int x, int y); // media and clips

// Show-file lists: the loader of each member, indexed by qvl_showfile::member;
// each subsystem fills its entry as it lands, an empty entry loads nothing.
using showfile_loader = std::function<bool(const wxString& path)>;
std::array<showfile_loader, 7>& showfile_loaders();

// Main window menus, one call per item.
void load_set_dialog();          // mixer: set
void save_set(bool overwrite_prompt); // mixer: set
void save_set_as();              // mixer: set
void clear_set();                // mixer: set
void import_set_dialog();        // mixer: set
wxString set_current_file();     // mixer: set
void load_preload_dialog();      // media and clips: preload bank
void save_preload(bool overwrite_prompt); // media and clips: preload bank
void save_preload_as();          // media and clips: preload bank
void clear_preload();            // media and clips: preload bank
void import_preload_files();     // media and clips: preload bank
void load_playlist_dialog();     // playlists
void save_playlist(bool overwrite_prompt); // playlists
void save_playlist_as();         // playlists
void insert_playlist();          // playlists
void clear_playlist();           // playlists: every page re-created as an empty grid
void playlist_wizard();          // playlists
void run_time_warp_setup();      // control inputs
void start_time_warp();          // control inputs
void stop_time_warp();           // control inputs
void load_keystone_dialog();     // mixer: editor, keystone
void save_keystone(bool overwrite_prompt); // mixer: editor, keystone
void save_keystone_as();         // mixer: editor, keystone
void open_media_dialog();        // media and clips
void show_live_editor_tab();     // mixer: editor
void reload_effects();           // mixer: effects manager
void show_io_settings();         // tool dialogs: IO devices
void show_media_settings();      // preferences
void show_shader_settings();     // tool dialogs: shader manager
void show_window_settings();     // preferences
void show_stability_settings();  // preferences
void show_filecache_settings();  // tool dialogs: file cache
void show_script_console();      // tool dialogs
void show_about_box();           // preferences

// Kiosk mode.
void enter_kiosk_mode();         // mixer: editor
bool is_kiosk_mode();            // mixer: editor
void draw_kiosk_label();         // mixer: editor
