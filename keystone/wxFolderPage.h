#pragma once
// A page of a simple wizard that asks for a folder: a prompt, a text field
// with the folder and a "..." button that opens a directory dialog. The
// folder chosen in the dialog is the page's folder and is remembered in the
// settings for the next time; a folder typed into the field only decides
// whether the wizard may leave the page. Main thread only.
#include <wx/textctrl.h>
#include <wx/wizard.h>

class wxFolderPage : public wxWizardPageSimple {
public:
    // The page starts at the folder chosen last (the home folder the first
    // time).
    wxFolderPage(wxWizard* parent, const wxString& prompt);

    // Called by the wizard on Next and Finish: true when the field is not
    // empty.
    bool TransferDataFromWindow() override;

    // The folder chosen in the directory dialog becomes the page's folder,
    // is shown and remembered.
    void choose(const wxString& chosen);

    const wxString& folder() const { return folder_; }
    wxTextCtrl* folder_field() const { return field_; }

private:
    void on_browse(wxCommandEvent& event);

    wxTextCtrl* field_ = nullptr;
    wxString folder_;
    wxString settings_path_;

    wxDECLARE_EVENT_TABLE();
};
