#pragma once
// What the application core calls in the other subsystems, in one place. The
// comment names the subsystem; a call whose subsystem is still to come is a
// plain no-op until that subsystem fills it.
#include <wx/arrstr.h>
#include <wx/string.h>

class wxKeyEvent;
class wxMouseEvent;

// Object graph, in build order.
void create_gl_text();            // widget toolkit: GL text renderer
void create_media_manager();      // media and clips
void create_effects_manager();    // mixer
void acquire_receiver_registry(); // widget toolkit: mouse-event receivers
void acquire_address_resolver();  // widget toolkit: receiver addresses
void create_track_and_layer_managers(); // mixer: built track first, appended layer first
void create_set_and_editor();     // mixer: the set (loads the start set) and the editor
void create_beat_panel();         // video and audio engine
void create_skin();               // widget toolkit
void create_osc_manager();        // control inputs
void create_input_devices();      // control inputs: DMX, MIDI, timer, keyboard, TUIO
void create_device_map();         // control inputs: programmable device map

// Object graph teardown.
void save_last_set();               // mixer
void destroy_osc_manager();         // control inputs
void destroy_input_devices();       // control inputs: MIDI, DMX, keyboard, TUIO, timer
void release_address_resolver();    // widget toolkit
void destroy_effects_manager();     // mixer
void destroy_media_manager();       // media and clips
void destroy_skin();                // widget toolkit
void destroy_gl_text();             // widget toolkit
void release_receiver_registry();   // widget toolkit

// Frame step.
void poll_osc();              // control inputs
void update_media();          // media and clips
void media_housekeeping();    // media and clips
void process_io_events();     // control inputs

// Main canvas.
void lay_out_top_level_widgets(float gui_height, float strip_height); // mixer, video engine
void store_all_screen_rects();        // widget toolkit: panels
void refresh_media_after_resize();    // media and clips
void dispatch_to_receivers(wxMouseEvent& event);          // widget toolkit
void nudge_wheel_target(const wxString& address, double step); // widget toolkit: receiver addresses
void clear_focused_spinctrl();        // widget toolkit
void give_key_to_spinctrl(wxKeyEvent& event); // widget toolkit
void give_key_to_keyboard(wxKeyEvent& event, bool down); // control inputs

// Start-up and shutdown.
void open_start_document(const wxString& name);  // application core: show-file lists
void simulate_event_list(const wxString& command); // control inputs
void fire_system_start_event();                  // control inputs
bool password_gate_passes();                     // application core: password lock
void load_set_file(const wxString& name);                          // mixer
void open_media_files_at(const wxArrayString& names, int x, int y); // media and clips
