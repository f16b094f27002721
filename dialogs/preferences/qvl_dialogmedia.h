#pragma once
// "Media Settings": whether and how video files, Flash movies, picture
// sequences and pictures are opened, which live capture devices open at start
// and how, the virtual capture device, the jitter bridges and the look of
// supertitle text. The dialog fills the controls of its own handlers from the
// settings, and those handlers write their setting the moment the control
// changes (Cancel does not undo them); the opener fills and stores the rest.
#include <wx/dialog.h>

class wxButton;
class wxCheckBox;
class wxListCtrl;
class wxListEvent;
class wxNotebook;
class wxPanel;
class wxRadioBox;
class wxSlider;
class wxSpinCtrl;
class wxSpinEvent;
class wxStaticBox;
class wxStaticText;
class wxTextCtrl;

class qvl_dialogmedia : public wxDialog {
public:
    enum control_id {
        id_open_avi = 6999,
        id_open_quicktime = 7001,
        id_open_flash = 7003,
        id_flash_player = 7005,
        id_actionscript_limit = 7007,
        id_open_image_sequences = 7008,
        id_sequence_size_control = 7010,
        id_sequence_max_edge = 7012,
        id_open_images = 7014,
        id_image_size_control = 7016,
        id_image_max_edge = 7018,
        id_gl_compress = 7020,
        id_open_live_devices = 7022,
        id_open_syphon_devices = 7023,
        id_live_devices = 7025,
        id_ignore_unknown_devices = 7027,
        id_virtual_device = 7029,
        id_capture_width = 7031,
        id_capture_height = 7033,
        id_choose_font = 7035,
        id_choose_text_colour = 7037,
        id_choose_background_colour = 7039,
    };

    // The items of the two "Size Control" radio boxes.
    enum size_control { original_size = 0, specify_limit = 1 };

    // The columns of the live device list.
    enum live_column { column_name = 0, column_state, column_width, column_height, column_fps };

    // Titled "Media Settings" whatever title is passed.
    qvl_dialogmedia(wxWindow* parent, wxWindowID id, const wxString& title,
                    const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    // Asks for the supertitle font's size and stores the font at once.
    virtual void on_choose_font_size(wxCommandEvent& event);
    // Colour pickers over the stored background and text colours; a picked
    // colour is stored at once, a cancelled picker stores nothing.
    virtual void on_choose_background_colour(wxCommandEvent& event);
    virtual void on_choose_text_colour(wxCommandEvent& event);

    // Handlers that store their control's setting at once. The opener calls
    // the size-control and virtual device handlers once after filling, so
    // that the enable states follow the filled values.
    void on_open_avi(wxCommandEvent& event);
    void on_open_quicktime(wxCommandEvent& event);
    void on_open_flash(wxCommandEvent& event);
    void on_flash_player(wxCommandEvent& event);
    void on_open_image_sequences(wxCommandEvent& event);
    void on_sequence_size_control(wxCommandEvent& event);
    void on_sequence_max_edge(wxSpinEvent& event);
    void on_open_images(wxCommandEvent& event);
    void on_image_size_control(wxCommandEvent& event);
    void on_image_max_edge(wxSpinEvent& event);
    void on_ignore_unknown_devices(wxCommandEvent& event);
    void on_virtual_device(wxCommandEvent& event);
    // Opens "Live Devices" for the activated row; after OK there stores the
    // device's capture size and rate, opens it when it is set to "open" and
    // shows the outcome in the row.
    void on_live_device_activated(wxListEvent& event);
    void on_skip(wxCommandEvent& event);

    // Shows "Sample Text" in the stored supertitle font.
    void update_text_sample();

    wxNotebook* notebook;
    wxPanel* panel_avi_qt;
    wxPanel* panel_flash;
    wxPanel* panel_image_sequences;
    wxPanel* panel_pictures;
    wxPanel* panel_live_devices;
    wxPanel* panel_virtual_camera;
    wxPanel* panel_jitter;
    wxPanel* panel_text;

    wxStaticBox* box_avi;
    wxStaticBox* box_quicktime;
    wxStaticBox* box_flash;
    wxStaticBox* box_actionscript;
    wxStaticBox* box_image_sequences;
    wxStaticBox* box_pictures;
    wxStaticBox* box_live_devices;
    wxStaticBox* box_virtual_device;
    wxStaticBox* box_syphon;

    // "Avi / Qt"
    wxCheckBox* checkbox_open_avi;
    wxCheckBox* checkbox_avi_prefer_external;
    wxCheckBox* checkbox_open_quicktime;
    wxCheckBox* checkbox_quicktime_prefer_external;
    wxSpinCtrl* spin_preloaded_decoders;
    wxStaticText* label_preloaded_decoders;

    // "Flash Movies"
    wxCheckBox* checkbox_open_flash;
    wxRadioBox* radio_flash_player;
    wxStaticText* label_actionscript_limit;
    wxSlider* slider_actionscript_limit;

    // "Imagesequence"
    wxCheckBox* checkbox_open_image_sequences;
    wxRadioBox* radio_sequence_size_control;
    wxSpinCtrl* spin_sequence_max_edge = nullptr;
    wxStaticText* label_sequence_max_edge;

    // "Pictures"
    wxCheckBox* checkbox_open_images;
    wxRadioBox* radio_image_size_control;
    wxSpinCtrl* spin_image_max_edge = nullptr;
    wxStaticText* label_image_max_edge;
    wxCheckBox* checkbox_gl_compress;

    // "Live Devices"
    wxCheckBox* checkbox_open_live_devices;
    wxCheckBox* checkbox_open_syphon_devices;
    wxStaticText* label_ignore_device;
    wxListCtrl* list_live_devices;
    wxCheckBox* checkbox_ignore_unknown_devices;
    wxSpinCtrl* spin_max_frame_queue;
    wxStaticText* label_max_frame_queue;
    wxCheckBox* checkbox_show_live_settings_on_start;

    // "Virtual Camera"
    wxCheckBox* checkbox_virtual_device;
    wxStaticText* label_capture_width;
    wxSpinCtrl* spin_capture_width;
    wxStaticText* label_capture_height;
    wxSpinCtrl* spin_capture_height;
    wxStaticText* label_capture_note;
    wxCheckBox* checkbox_strict_internal_feedback;
    wxStaticText* label_strict_internal_feedback;
    wxCheckBox* checkbox_start_syphon_server;
    wxStaticText* label_syphon_server_name;
    wxTextCtrl* text_syphon_server_name;

    // "Jitter / PD"
    wxStaticText* label_jitter_heading;
    wxStaticText* label_jitter_bridges;
    wxSpinCtrl* spin_jitter_bridges;
    wxStaticText* label_jitter_hint;

    // "Supertitle Text"
    wxStaticText* label_text_appearance;
    wxStaticText* label_text_sample;
    wxButton* button_choose_font;
    wxButton* button_choose_text_colour;
    wxButton* button_choose_background_colour;
    wxStaticText* label_text_bg_alpha;
    wxSlider* slider_text_bg_alpha;
    wxStaticText* label_text_offset_vertical;
    wxSpinCtrl* spin_text_offset_vertical;
    wxStaticText* label_text_offset_horizontal;
    wxSpinCtrl* spin_text_offset_horizontal;
    wxRadioBox* radio_text_valign;
    wxRadioBox* radio_text_halign;
    wxStaticText* label_text_layer_pos;
    wxSpinCtrl* spin_text_layer_pos;
    wxStaticText* label_text_track_pos;
    wxSpinCtrl* spin_text_track_pos;

    // What the marks of the labels mean.
    wxStaticText* marks_line;
    wxButton* button_ok;
    wxButton* button_cancel;

private:
    void create_controls();
    void create_avi_qt_page();
    void create_flash_page();
    void create_image_sequences_page();
    void create_pictures_page();
    void create_live_devices_page();
    void create_virtual_camera_page();
    void create_jitter_page();
    void create_text_page();
    void set_properties();
    void do_layout();
    void lay_out_avi_qt_page();
    void lay_out_flash_page();
    void lay_out_image_sequences_page();
    void lay_out_pictures_page();
    void lay_out_live_devices_page();
    void lay_out_virtual_camera_page();
    void lay_out_jitter_page();
    void lay_out_text_page();
    void fill_from_settings();
    void fill_live_devices();
    // Columns 2 to 4 of the row from the device's stored size and rate.
    void show_device_sizes(long row, const wxString& name, bool zero_as_dash);

    wxDECLARE_EVENT_TABLE();
};
