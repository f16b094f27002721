#pragma once
// "Stability and Performance": a notebook of two pages. "Stability" sets how
// much the error reporter shows, the crash callback, the watchdog with the
// program and folder it would run, and sets or removes the settings
// password; "Performance" sets vertical sync, the target frame rate, the
// output's antialiasing, the video look-ahead, the VJ or media-server timing
// and the texture filtering. The opener fills the controls and stores them.
#include <wx/dialog.h>

#include <functional>

class wxButton;
class wxCheckBox;
class wxChoice;
class wxNotebook;
class wxPanel;
class wxRadioBox;
class wxSlider;
class wxStaticBox;
class wxStaticText;
class wxTextCtrl;

class qvl_dialogperfstab : public wxDialog {
public:
    enum control_id {
        id_crash_callback = 6999,
        id_set_password = 7001,
        id_watchdog = 7003,
        id_program = 7005,
        id_folder = 7006,
        id_vsync = 7007,
        id_framerate = 7009,
        id_antialiasing = 7011,
        id_lookahead = 7013,
    };

    qvl_dialogperfstab(wxWindow* parent, wxWindowID id, const wxString& title,
                       const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    // The prompt for a new settings password, filled by the shell at start-up.
    static void set_password_prompt(const std::function<void()>& prompt);

    // Enables the program and folder fields while the watchdog is ticked.
    void on_watchdog_toggled(wxCommandEvent& event);
    // Asks for a new password at once (the settings gate asked for the old).
    virtual void on_set_password();

    wxStaticBox* program_box;
    wxStaticBox* password_box;
    wxChoice* loglevel_choice;
    wxCheckBox* crash_callback_check;
    wxButton* set_password_button;
    wxCheckBox* watchdog_check;
    wxTextCtrl* program_text;
    wxTextCtrl* folder_text;
    wxPanel* stability_page;
    wxStaticText* vsync_label;
    wxCheckBox* vsync_check;
    wxStaticText* framerate_label;
    wxSlider* framerate_slider;
    wxStaticText* antialiasing_label;
    wxSlider* antialiasing_slider;
    wxStaticText* lookahead_label;
    wxSlider* lookahead_slider;
    wxRadioBox* mode_radio;
    wxRadioBox* rendering_radio;
    wxPanel* performance_page;
    wxNotebook* notebook;
    // What the marks of the labels mean.
    wxStaticText* marks_line;
    wxButton* ok_button;
    wxButton* cancel_button;

private:
    void create_controls();
    void set_properties();
    void do_layout();
    void layout_stability_page();
    void layout_performance_page();
    void on_set_password_button(wxCommandEvent& event);

    wxDECLARE_EVENT_TABLE();
};
