#pragma once
// The "External IO Settings" dialog: one window of fixed size holding a
// notebook of six pages. The first page, "DMX/MIDI/Keyboard Events", edits
// the event map of one input device at a time; the other five are forms of
// the network, DMX, MIDI, generator, audio and Wii settings.
//
// The settings forms hold no state of their own: whoever opens the dialog
// fills their controls from the settings store and writes them back after
// OK. The dialog itself stores only the device chosen on the events page
// ("lastopen") and its selected row ("lastselected"). Three things act at
// once while it is open: "Reopen" reopens the audio streams with the chosen
// devices, the latency slider snaps to steps of 5 ms, and every key pressed
// and released in the dialog is also handed to the keyboard device, so that
// keyboard events can be learnt while the dialog is modal (a key that a
// learn waits for goes to no control).
//
// The events page works on copies of the device's mapping lines. They go back
// to the device only when the user agrees to the question asked when the
// notebook page changes, another device is chosen, the lines are loaded or
// saved, or the dialog closes.
//
// Main thread only.
#include "dialogs/tools/qvl_eventmap_lines.h"

#include <wx/arrstr.h>
#include <wx/dialog.h>

#include <map>

class qvl_iobase;
class qvl_progressdialog;
class wxBookCtrlEvent;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxCommandEvent;
class wxKeyEvent;
class wxListBox;
class wxListCtrl;
class wxListEvent;
class wxNotebook;
class wxPanel;
class wxRadioBox;
class wxScrollEvent;
class wxScrolledWindow;
class wxSlider;
class wxSpinCtrl;
class wxStaticBox;
class wxStaticLine;
class wxStaticText;
class wxTextCtrl;

class qvl_IOdialog : public wxDialog {
public:
    // The entries of device_choice.
    enum device_entry : int { dmx_entry, midi_entry, keyboard_entry, wii_entry, timer_entry, tuio_entry, device_entries };

    static constexpr int notebook_id = 20000;
    static constexpr int osc_page_id = 20004;
    static constexpr int dmx_page_id = 20005;
    static constexpr int device_choice_id = 6999;
    static constexpr int up_button_id = 7001;
    static constexpr int down_button_id = 7003;
    static constexpr int add_button_id = 7005;
    static constexpr int remove_button_id = 7007;
    static constexpr int load_button_id = 7009;
    static constexpr int save_button_id = 7011;
    static constexpr int save_html_button_id = 7013;
    static constexpr int learn_button_id = 7015;
    static constexpr int apply_button_id = 7017;
    static constexpr int patchelor_button_id = 7019;
    static constexpr int out_device_choice_id = 7021;
    static constexpr int in_device_choice_id = 7023;
    static constexpr int reopen_button_id = 7025;
    // The latency slider's step in milliseconds.
    static constexpr int latency_step = 5;
    // A set of more lines than this shows the progress of its loading.
    static constexpr int progress_line_count = 1000;

    // The window has the default dialog style and receives every key,
    // whatever the caller asks; its title and size are its own.
    qvl_IOdialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize);
    // Offers unsent edits of the lines to their device and withdraws the
    // learn controls from every device.
    ~qvl_IOdialog() override;

    // The event text becomes the chosen suggestion.
    virtual void on_suggestion_selected(wxCommandEvent& event);
    // Offers the edits to the device being left, then shows the lines of the
    // chosen device ("Wii" changes nothing) and stores the choice.
    virtual void on_device_selected(wxCommandEvent& event);

    // ---- Operations of the events page ----

    // The lines become copies of the device's current mapping set.
    void reload_lines();
    // Rebuilds the table, the suggestions and the learn caption from the
    // lines, then selects the remembered row.
    void fill_event_list();
    // Swaps two lines and selects the second position.
    void move_line(int from, int to);
    // When the lines were edited, asks whether the device takes them.
    void hand_back_lines();

    // ---- The frame ----
    wxNotebook* notebook = nullptr;
    wxButton* ok_button = nullptr;
    wxButton* cancel_button = nullptr;
    // Says what the "(r)" beside a setting means, whichever page shows.
    // What the marks of the labels mean.
    wxStaticText* marks_line = nullptr;

    // ---- Page 1: "DMX/MIDI/Keyboard Events" ----
    wxPanel* events_page = nullptr;
    wxStaticBox* action_box = nullptr;
    wxStaticBox* script_box = nullptr;
    wxStaticBox* event_settings_box = nullptr;
    wxStaticBox* events_box = nullptr;
    wxChoice* device_choice = nullptr;
    wxListCtrl* event_list = nullptr;
    wxButton* up_button = nullptr;
    wxButton* down_button = nullptr;
    wxButton* add_button = nullptr;
    wxButton* remove_button = nullptr;
    wxButton* load_button = nullptr;
    wxButton* save_button = nullptr;
    wxButton* save_html_button = nullptr;
    wxStaticText* event_label = nullptr;
    wxButton* learn_button = nullptr;
    wxTextCtrl* event_text = nullptr;
    wxChoice* suggestion_choice = nullptr;
    wxStaticText* receiver_label = nullptr;
    wxComboBox* receiver_combo = nullptr;
    wxStaticText* type_label = nullptr;
    wxComboBox* type_combo = nullptr;
    wxStaticText* time_label = nullptr;
    wxComboBox* time_combo = nullptr;
    wxStaticText* value_label = nullptr;
    wxComboBox* value_combo = nullptr;
    wxTextCtrl* script_text = nullptr;
    wxCheckBox* console_checkbox = nullptr;
    wxButton* apply_button = nullptr;

    // ---- Page 2: "DMX/Artnet" ----
    wxPanel* dmx_page = nullptr;
    wxStaticBox* artnet_box = nullptr;
    wxCheckBox* open_artnet_check = nullptr;
    wxStaticText* network_interface_label = nullptr;
    wxTextCtrl* network_interface_text = nullptr;
    wxStaticText* artnet_port_label = nullptr;
    wxSpinCtrl* artnet_port_spin = nullptr;
    wxStaticText* artnet_subnet_label = nullptr;
    wxSpinCtrl* artnet_subnet_spin = nullptr;
    wxStaticText* artnet_names_label = nullptr;
    wxTextCtrl* short_name_text = nullptr;
    wxTextCtrl* long_name_text = nullptr;
    wxStaticBox* dmx_devices_box = nullptr;
    wxStaticText* enttec_label = nullptr;
    wxCheckBox* enttec_check = nullptr;
    wxStaticText* soundlight_label = nullptr;
    wxCheckBox* soundlight_check = nullptr;
    wxStaticText* enlightenment_label = nullptr;
    wxCheckBox* enlightenment_check = nullptr;
    wxStaticBox* ecue_box = nullptr;
    wxCheckBox* start_ecue_check = nullptr;
    wxStaticLine* ecue_line = nullptr;
    wxStaticText* patchelor_label = nullptr;
    wxTextCtrl* patchelor_text = nullptr;
    wxButton* patchelor_button = nullptr;

    // ---- Page 3: "OSC" ----
    wxScrolledWindow* osc_page = nullptr;
    wxStaticBox* osc_receive_box = nullptr;
    wxCheckBox* receive_osc_check = nullptr;
    wxStaticText* receive_port_label = nullptr;
    wxSpinCtrl* receive_port_spin = nullptr;
    wxCheckBox* log_received_check = nullptr;
    wxCheckBox* ignore_preload_clear_check = nullptr;
    wxStaticBox* osc_rs232_box = nullptr;
    wxCheckBox* rs232_connect_check = nullptr;
    wxStaticText* com_port_label = nullptr;
    wxSpinCtrl* com_port_spin = nullptr;
    wxCheckBox* translate_int_check = nullptr;
    wxStaticBox* osc_send_box = nullptr;
    wxCheckBox* send_osc_check = nullptr;
    wxStaticText* send_port_label = nullptr;
    wxSpinCtrl* send_port_spin = nullptr;
    wxStaticText* send_address_label = nullptr;
    wxComboBox* send_address_combo = nullptr;
    wxStaticText* send_filter_label = nullptr;
    wxTextCtrl* send_filter_text = nullptr;
    wxStaticBox* osc_timesync_box = nullptr;
    wxCheckBox* timesync_check = nullptr;
    wxStaticText* timesync_address_label = nullptr;
    wxComboBox* timesync_address_combo = nullptr;
    wxCheckBox* forward_io_events_check = nullptr;
    wxStaticBox* osc_reply_box = nullptr;
    wxCheckBox* send_replies_check = nullptr;
    wxStaticText* reply_port_label = nullptr;
    wxSpinCtrl* reply_port_spin = nullptr;
    wxStaticText* reply_address_label = nullptr;
    wxComboBox* reply_address_combo = nullptr;

    // ---- Page 4: "MIDI/Generators" ----
    wxPanel* midi_page = nullptr;
    wxStaticBox* midi_devices_box = nullptr;
    wxListBox* midi_devices_list = nullptr;
    wxStaticLine* midi_line = nullptr;
    wxCheckBox* translate_note_check = nullptr;
    wxCheckBox* motor_fader_check = nullptr;
    wxCheckBox* sync_mtc_check = nullptr;
    wxCheckBox* timecode_playlist_check = nullptr;
    wxStaticBox* audio_analyzer_box = nullptr;
    wxCheckBox* audio_analyzer_check = nullptr;
    wxStaticText* audio_channels_label = nullptr;
    wxSpinCtrl* audio_channels_spin = nullptr;
    wxStaticBox* time_loop_box = nullptr;
    wxCheckBox* show_beat_loop_check = nullptr;
    wxRadioBox* beat_detection_radio = nullptr;

    // ---- Page 5: "Audio Devices" ----
    wxPanel* audio_page = nullptr;
    wxStaticBox* audio_output_box = nullptr;
    wxStaticText* open_audio_label = nullptr;
    wxCheckBox* open_audio_check = nullptr;
    wxStaticText* out_device_label = nullptr;
    wxChoice* out_device_choice = nullptr;
    wxStaticText* in_device_label = nullptr;
    wxChoice* in_device_choice = nullptr;
    wxStaticText* samplerate_label = nullptr;
    wxChoice* samplerate_choice = nullptr;
    wxStaticText* latency_label = nullptr;
    wxSlider* latency_slider = nullptr;
    wxButton* reopen_button = nullptr;
    wxStaticBox* audio_settings_box = nullptr;
    wxStaticText* fade_behaviour_label = nullptr;
    wxCheckBox* cascading_fade_check = nullptr;
    wxCheckBox* silent_without_layer_check = nullptr;

    // ---- Page 6: "Wii" ----
    wxPanel* wii_page = nullptr;
    wxStaticBox* wii_box = nullptr;
    wxCheckBox* open_wii_check = nullptr;

    // ---- Editing state of the events page ----
    // The device whose lines are edited; not owned; none at first.
    qvl_iobase* device = nullptr;
    qvl_eventmap_lines lines;
    // The line being edited; -1 for none.
    int selected_line = -1;
    // The lines were edited since the last reload or hand-back question.
    bool lines_changed = false;

private:
    void set_properties();
    void do_layout();
    void create_events_page();
    void create_dmx_page();
    void create_osc_page();
    void create_midi_page();
    void create_audio_page();
    void create_wii_page();
    void layout_events_page();
    void layout_dmx_page();
    void layout_osc_page();
    void layout_midi_page();
    void layout_audio_page();
    void layout_wii_page();
    void bind_events_page();
    void disable_unavailable_controls();
    void fill_audio_lists();
    void init_events_page();
    void select_last_device();

    void fit_target_column();
    void select_row(int row);
    void load_line_into_fields(int index);
    void update_value_fields();
    void show_loaded_lines();
    bool has_device_or_report() const;
    // Says in a box over the dialog why a line was not added or applied.
    void refuse_line(const wxString& reason);
    // Whether "Apply" may write the fields into the selected line; when not,
    // a box has said why.
    bool typed_line_fits();

    void on_line_selected(wxListEvent& event);
    void on_move_up(wxCommandEvent& event);
    void on_move_down(wxCommandEvent& event);
    void on_add_line(wxCommandEvent& event);
    void on_remove_line(wxCommandEvent& event);
    void on_load_lines(wxCommandEvent& event);
    void on_save_lines(wxCommandEvent& event);
    void on_save_html(wxCommandEvent& event);
    void on_learn(wxCommandEvent& event);
    void on_type_changed(wxCommandEvent& event);
    void on_console_checkbox(wxCommandEvent& event);
    void on_apply_line(wxCommandEvent& event);
    void on_page_changing(wxBookCtrlEvent& event);
    void on_reopen_audio(wxCommandEvent& event);
    void on_latency_scroll(wxScrollEvent& event);
    void snap_latency();
    // A learn of the keyboard waits for its key.
    bool learning_a_key() const;
    void on_char_hook(wxKeyEvent& event);
    void bind_key_releases(wxWindow* window);
    void on_key_up(wxKeyEvent& event);
    void hand_key_to_keyboard(const wxKeyEvent& event, bool down);

    // The action names, translated once.
    const wxArrayString type_names_;
    // Widths of the receivers shown so far, in the table's font.
    std::map<wxString, int> text_widths_;
    // The last move of the latency slider was a step upwards.
    bool latency_stepped_up_ = false;
    // The progress window of a large set being shown; none otherwise.
    qvl_progressdialog* load_progress_ = nullptr;

    wxDECLARE_EVENT_TABLE();
};
