/*
 * Builds the dialog that asks whether a patch is new or replaces another, and keeps the number
 * field in step with the choice. The controls are made first, then set to their starting state,
 * then laid out by sizers. The field can be edited only while "Replace" is selected.
 */
#include "mixer/qvl_dialog_replacepatch.h"

#include "core/qvl_number_validator.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

wxBEGIN_EVENT_TABLE(qvl_dialog_replacepatch, wxDialog)
    EVT_CHOICE(wxID_ANY, qvl_dialog_replacepatch::on_mode_selected)
wxEND_EVENT_TABLE()

qvl_dialog_replacepatch::qvl_dialog_replacepatch(wxWindow* parent, wxWindowID id, const wxString&,
                                                 const wxPoint& position, const wxSize& size)
    : wxDialog(parent, id, wxEmptyString, position, size, wxDEFAULT_DIALOG_STYLE)
{
    auto* question = new wxStaticText(this, wxID_ANY, _("Replace specific patch or create\na new one?"),
                                      wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
    // The items stand in the order of the mode values, because the selection index is compared
    // with mode_replace directly.
    const wxString modes[] = {_("New"), _("Replace")};
    mode_choice = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 2, modes);
    patch_number = new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  wxSP_ARROW_KEYS, 0, 100, 0);
    qvl_number_validator::attach(patch_number);
    auto* ok = new wxButton(this, wxID_OK);
    auto* cancel = new wxButton(this, wxID_CANCEL);
    SetTitle(_("Replace Or Create New Patch?"));
    mode_choice->SetSelection(mode_new);
    // Selecting an item from code sends no choice event, so the field is disabled here by hand to
    // match "New".
    patch_number->Enable(false);

    // The fixed spacers in the outer columns keep the question, the choice and the number in the
    // middle one.
    auto* grid = new wxFlexGridSizer(3, 3, 0, 0);
    grid->Add(20, 20);
    grid->Add(question);
    grid->Add(20, 20);
    grid->Add(50, 20);
    grid->Add(mode_choice, 0, wxEXPAND);
    grid->Add(50, 20);
    grid->Add(20, 20);
    grid->Add(patch_number, 0, wxEXPAND);
    grid->Add(20, 20);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(ok);
    buttons->Add(cancel);
    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(grid, 1, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    main->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    SetSizer(main);
    // The dialog takes its size from the sizer before it is centred, since centring depends on the
    // final size.
    main->Fit(this);
    Layout();
    CentreOnParent();
}

void qvl_dialog_replacepatch::on_mode_selected(wxCommandEvent&)
{
    patch_number->Enable(mode_choice->GetSelection() == mode_replace);
}
