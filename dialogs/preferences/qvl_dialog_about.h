#pragma once
// "About Quorvelle": the hints on the settings dialogs with the legend of the
// markers their labels carry, and the version with the libraries this build
// uses.
#include <wx/dialog.h>

class wxButton;
class wxNotebook;
class wxPanel;
class wxStaticText;

class qvl_dialog_about : public wxDialog {
public:
    // The title passed gives way to the dialog's own.
    qvl_dialog_about(wxWindow* parent, wxWindowID id, const wxString& title = wxEmptyString,
                     const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    // The texts of the two pages.
    static wxString hints_text();
    static wxString about_text();

    wxNotebook* notebook;
    wxPanel* hints_page;
    wxStaticText* hints_label;
    wxPanel* about_page;
    wxStaticText* about_label;
    wxButton* ok_button;
    wxButton* cancel_button;

private:
    void do_layout();
};
