#pragma once
// "Live Devices": whether one live capture device is opened, and its capture
// width, height and frame rate. The caller fills the controls, shows the
// dialog modally and reads them after OK; the dialog stores nothing itself.
#include <wx/dialog.h>

class wxButton;
class wxChoice;
class wxSpinCtrl;
class wxStaticText;

class qvl_dialog_livedevice_settings : public wxDialog {
public:
    qvl_dialog_livedevice_settings(wxWindow* parent, wxWindowID id, const wxString& title,
                                   const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    wxStaticText* device_label;
    wxChoice* state_choice;
    wxStaticText* width_label;
    wxSpinCtrl* width_spin;
    wxStaticText* height_label;
    wxSpinCtrl* height_spin;
    wxStaticText* fps_label;
    wxSpinCtrl* fps_spin;
    wxButton* ok_button;
    wxButton* cancel_button;

protected:
    // "fail" can be shown but not chosen: it turns back to "do not open".
    virtual void on_state_choice(wxCommandEvent& event);

private:
    wxDECLARE_EVENT_TABLE();
};
