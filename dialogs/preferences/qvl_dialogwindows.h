#pragma once
// "Windows Startup Misc": the main and output windows, what happens at
// start-up, the defaults of new layers, tracks, preload banks and playlists,
// the timer's location and daily time, the mouse wheel's receiver and the
// dome projection correction. The pages of the Vortelix and SDI output
// hardware, which this system does not drive, are shown with their controls
// disabled. The opener fills and stores every control;
// the dialog reads and writes no setting. Three of its actions act at once
// and stay after Cancel: the main window's position and size fields, "do!"
// of the output window and the dome projection wizard.
#include <wx/dialog.h>

class wxButton;
class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxGrid;
class wxNotebook;
class wxPanel;
class wxRadioBox;
class wxRadioButton;
class wxScrolledWindow;
class wxSlider;
class wxSpinCtrl;
class wxSpinEvent;
class wxStaticBox;
class wxStaticText;
class wxTextCtrl;

class qvl_dialogwindows : public wxDialog {
public:
    enum control_id {
        id_main_remember = 6999,
        id_main_specify = 7001,
        id_main_pos_x = 7003,
        id_main_pos_y = 7005,
        id_main_size_x = 7007,
        id_main_size_y = 7009,
        id_out_open = 7011,
        id_out_remove_decoration = 7013,
        id_out_size_x = 7015,
        id_out_size_y = 7017,
        id_out_pos_x = 7019,
        id_out_pos_y = 7021,
        id_out_apply = 7023,
        id_out_rendersize = 7025,
        id_out_rendersize_x = 7027,
        id_out_rendersize_y = 7029,
        id_default_clip = 7031,
        id_vortelix_rendersize_x = 7035,
        id_vortelix_rendersize_y = 7037,
        id_vortelix_update_preview = 7039,
        id_vortelix_1h_xga = 7041,
        id_vortelix_2h_xga = 7043,
        id_vortelix_3h_xga = 7045,
        id_vortelix_wizard = 7047,
        id_vortelix_load = 7049,
        id_vortelix_save = 7051,
        id_sdi_reopen = 7053,
        id_sdi_state = 7055,
        id_dome_wizard = 7057,
        id_start_showfile = 7059,
        id_start_set = 7061,
        id_choose_start_set = 7063,
        id_notebook = 7067,
    };

    // The items of the start set radio box.
    enum start_set { start_nothing = 0, start_last_set = 1, start_specific_set = 2 };

    // Titled "Windows Startup Misc" whatever title is passed.
    qvl_dialogwindows(wxWindow* parent, wxWindowID id, const wxString& title,
                      const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    // Enables the render size fields exactly while "Different Rendering
    // Size" is checked.
    virtual void on_rendersize_toggled(wxCommandEvent& event);
    // Runs the dome projection wizard; then, with the correction activated,
    // tells the user to restart.
    virtual void on_dome_wizard(wxCommandEvent& event);

    // Enables the main window's position and size fields exactly while
    // "Specify Size and Position" is selected.
    void on_main_geometry_mode(wxCommandEvent& event);
    // Gives the main window the fields' position and client size at once.
    void on_main_geometry_changed(wxSpinEvent& event);
    // Moves the output window to the fields' position, then sets its client
    // size.
    void on_apply_output_geometry(wxCommandEvent& event);
    // Enables the set file field and its button exactly for "Specific Set".
    void on_start_set_mode(wxCommandEvent& event);
    void on_choose_default_clip(wxCommandEvent& event);
    void on_choose_startup_showfile(wxCommandEvent& event);
    void on_choose_default_set(wxCommandEvent& event);

    wxNotebook* notebook;
    wxPanel* panel_window_ui;
    wxScrolledWindow* panel_window_output;
    wxPanel* panel_misc;
    wxPanel* panel_vortelix;
    wxPanel* panel_sdi;
    wxPanel* panel_domeprojection;
    wxPanel* panel_startup;
    wxPanel* panel_layers;
    wxPanel* panel_set;
    wxPanel* panel_track;
    wxPanel* panel_preload_playlist;

    // "Window UI"
    wxRadioButton* radio_main_remember;
    wxRadioButton* radio_main_specify;
    wxSpinCtrl* spin_main_pos_x;
    wxStaticText* label_main_pos_x;
    wxStaticText* label_main_pos_y;
    wxSpinCtrl* spin_main_pos_y;
    wxStaticText* label_main_size_x;
    wxSpinCtrl* spin_main_size_x;
    wxStaticText* label_main_size_y;
    wxSpinCtrl* spin_main_size_y;
    wxCheckBox* checkbox_main_lock;

    // "Window Output"
    wxCheckBox* checkbox_out_open;
    wxCheckBox* checkbox_out_remove_decoration;
    wxStaticBox* box_out_geometry;
    wxStaticText* label_out_size;
    wxSpinCtrl* spin_out_size_x;
    wxSpinCtrl* spin_out_size_y;
    wxStaticText* label_out_pos;
    wxSpinCtrl* spin_out_pos_x;
    wxSpinCtrl* spin_out_pos_y;
    wxButton* button_out_apply;
    wxCheckBox* checkbox_out_rendersize;
    wxStaticText* label_out_rendersize;
    wxSpinCtrl* spin_out_rendersize_x;
    wxSpinCtrl* spin_out_rendersize_y;

    // "Misc"
    wxStaticBox* box_default_clip;
    wxTextCtrl* text_default_clip;
    wxButton* button_default_clip;
    wxStaticBox* box_wheel;
    wxComboBox* combo_wheel_target;
    wxSlider* slider_wheel_step;
    wxStaticBox* box_location;
    wxStaticText* label_latitude;
    wxTextCtrl* text_latitude;
    wxStaticText* label_longitude;
    wxTextCtrl* text_longitude;
    wxStaticText* label_suntimes_offset;
    wxSpinCtrl* spin_suntimes_offset;
    wxStaticBox* box_timer;
    wxStaticText* label_daily_time;
    wxTextCtrl* text_daily_time;
    wxCheckBox* checkbox_show_splash;
    wxCheckBox* checkbox_out_cursor;

    // "Vortelix Setup": the note stays readable, the controls are always
    // disabled
    wxStaticText* label_vortelix_note;
    wxStaticText* label_vortelix_rendersize;
    wxSpinCtrl* spin_vortelix_rendersize_x;
    wxSpinCtrl* spin_vortelix_rendersize_y;
    wxButton* button_vortelix_update_preview;
    wxGrid* grid_vortelix;
    wxButton* button_vortelix_1h_xga;
    wxButton* button_vortelix_2h_xga;
    wxButton* button_vortelix_3h_xga;
    wxButton* button_vortelix_wizard;
    wxButton* button_vortelix_load;
    wxButton* button_vortelix_save;

    // "SDI Output", always disabled
    wxStaticText* label_sdi_note;
    wxCheckBox* checkbox_sdi_enable;
    wxChoice* choice_sdi_signal_format;
    wxChoice* choice_sdi_data_format;
    wxChoice* choice_sdi_sync_source;
    wxChoice* choice_sdi_sync_type;
    wxChoice* choice_sdi_safe_area;
    wxButton* button_sdi_reopen;
    wxButton* button_sdi_state;

    // "domeprojection"
    wxCheckBox* checkbox_dome_activate;
    wxButton* button_dome_wizard;

    // "Startup Actions"
    wxStaticBox* box_start_showfile;
    wxCheckBox* checkbox_kiosk;
    wxTextCtrl* text_start_showfile;
    wxButton* button_start_showfile;
    wxStaticBox* box_start_set;
    wxRadioBox* radio_start_set;
    wxTextCtrl* text_start_set;
    wxButton* button_start_set;
    wxStaticBox* box_start_command;
    wxStaticText* label_start_command;
    wxTextCtrl* text_start_command;

    // "Layers"
    wxRadioBox* radio_layer_scale_mode;
    wxRadioBox* radio_layer_repeat_mode;
    wxStaticBox* box_layer_blit_mode;
    wxChoice* choice_layer_blit_mode;
    wxStaticBox* box_layer_positions;
    wxTextCtrl* text_layer_positions;
    wxStaticText* label_layer_fade_in;
    wxSpinCtrl* spin_layer_fade_in;
    wxStaticText* label_layer_opacity;
    wxSlider* slider_layer_opacity;
    wxCheckBox* checkbox_layer_moves_preload;
    wxCheckBox* checkbox_layer_excluding_opacity;
    wxCheckBox* checkbox_clip_changes_preload;

    // "Set"
    wxStaticText* label_track_fade_in;
    wxSpinCtrl* spin_track_fade_in;

    // "Track"
    wxStaticText* label_track_count;
    wxSpinCtrl* spin_track_count;
    wxCheckBox* checkbox_crossfade_on_start;

    // "Preload/Playlist"
    wxStaticText* label_preload_cols;
    wxSpinCtrl* spin_preload_cols;
    wxStaticText* label_preload_rows;
    wxSpinCtrl* spin_preload_rows;
    wxStaticText* label_playlist_cols;
    wxSpinCtrl* spin_playlist_cols;
    wxStaticText* label_playlist_rows;
    wxSpinCtrl* spin_playlist_rows;
    wxStaticText* label_playlist_max_fade;
    wxSpinCtrl* spin_playlist_max_fade;
    wxCheckBox* checkbox_playlist_undo;

    // What the marks of the labels mean.
    wxStaticText* marks_line;
    wxButton* button_ok;
    wxButton* button_cancel;

    // Whether the program must restart for the changes; nothing here sets it.
    bool restart_needed = false;

private:
    void create_controls();
    void create_window_ui_page();
    void create_window_output_page();
    void create_misc_page();
    void create_vortelix_page();
    void create_sdi_page();
    void create_domeprojection_page();
    void create_startup_page();
    void create_layers_page();
    void create_small_pages();
    void set_properties();
    void do_layout();
    void lay_out_window_ui_page();
    void lay_out_window_output_page();
    void lay_out_misc_page();
    void lay_out_vortelix_page();
    void lay_out_sdi_page();
    void lay_out_domeprojection_page();
    void lay_out_startup_page();
    void lay_out_layers_page();
    void lay_out_small_pages();
    void fill_lists();
    // The file chooser's path in the field, when one was chosen.
    void choose_file(wxTextCtrl* field, const wxString& message, const wxString& file, const wxString& filter);

    wxDECLARE_EVENT_TABLE();
};
