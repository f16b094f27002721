#pragma once
// "Replace Or Create New Patch?": whether a track stored as a patch is added
// as a new patch or replaces the patch whose number the spin control holds.
// The caller sets the spin control's range and value before showing the
// dialog and reads both controls after OK.
#include <wx/dialog.h>

class wxChoice;
class wxSpinCtrl;

class qvl_dialog_replacepatch : public wxDialog {
public:
    // The items of the mode choice.
    enum mode { mode_new = 0, mode_replace = 1 };

    qvl_dialog_replacepatch(wxWindow* parent, wxWindowID id, const wxString& title = wxEmptyString,
                            const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    wxChoice* mode_choice;
    wxSpinCtrl* patch_number;

private:
    void on_mode_selected(wxCommandEvent& event);

    wxDECLARE_EVENT_TABLE();
};
