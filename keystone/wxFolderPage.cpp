/*
 * Builds the page's prompt, text field and button, and keeps the chosen folder in the settings.
 * The constructor reads the remembered folder, and a click on the button goes through on_browse to
 * choose, which updates the folder, the field and the settings together.
 */
#include "keystone/wxFolderPage.h"

#include "core/qvl_settings.h"

#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

namespace {

const char* const folder_key = "lastdirname";
const int prompt_border = 2;
const int control_border = 5;

} // namespace

// With wxID_ANY the handler takes a click of any button on the page, so a second button would open
// the dialog too.
wxBEGIN_EVENT_TABLE(wxFolderPage, wxWizardPageSimple)
    EVT_BUTTON(wxID_ANY, wxFolderPage::on_browse)
wxEND_EVENT_TABLE()

wxFolderPage::wxFolderPage(wxWizard* parent, const wxString& prompt)
    : wxWizardPageSimple(parent), settings_path_("/filesaving/lastfile/wxfolderwizard")
{
    {
        qvl_use<qvl_settings> settings;
        folder_ = settings->get_string(settings_path_, folder_key, wxGetHomeDir());
    }
    auto* text = new wxStaticText(this, wxID_ANY, prompt);
    auto* button = new wxButton(this, wxID_ANY, "...");
    field_ = new wxTextCtrl(this, wxID_ANY, folder_);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(text, 0, wxALL, prompt_border);
    sizer->Add(field_, 0, wxEXPAND | wxALL, control_border);
    sizer->Add(button, 0, wxALL, control_border);
    SetSizerAndFit(sizer);
    Layout();
    Centre(wxBOTH);
}

bool wxFolderPage::TransferDataFromWindow()
{
    return !field_->GetValue().empty();
}

void wxFolderPage::on_browse(wxCommandEvent&)
{
    wxDirDialog dialog(this, _("Select a new directory"), folder_);
    if (dialog.ShowModal() == wxID_OK)
        choose(dialog.GetPath());
}

void wxFolderPage::choose(const wxString& chosen)
{
    folder_ = chosen;
    // ChangeValue replaces the text without sending the text event that SetValue would send.
    field_->ChangeValue(folder_);
    qvl_use<qvl_settings> settings;
    settings->set_string(settings_path_, folder_key, folder_);
}
