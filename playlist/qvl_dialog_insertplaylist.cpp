#include "playlist/qvl_dialog_insertplaylist.h"

#include "core/qvl_number_validator.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace {

const int largest_place = 100;
const int grid_gap = 5;
const int spin_border = 10;
const int button_border = 2;
const int button_row_border = 5;

wxSpinCtrl* make_spin(wxWindow* parent)
{
    auto* spin = new wxSpinCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                wxSP_ARROW_KEYS, 0, largest_place, 0, "wxSpinCtrl");
    qvl_number_validator::attach(spin);
    return spin;
}

} // namespace

qvl_dialog_insertplaylist::qvl_dialog_insertplaylist(wxWindow* parent, wxWindowID id, const wxString& title,
                                                     const wxPoint& position, const wxSize& size)
    : wxDialog(parent, id, title, position, size, wxDEFAULT_DIALOG_STYLE)
{
    wxStaticBox* box = new wxStaticBox(this, wxID_ANY, _("Insertion Point"));
    wxStaticText* column_label = new wxStaticText(this, wxID_ANY, _("Column"));
    column_spin = make_spin(this);
    wxStaticText* row_label = new wxStaticText(this, wxID_ANY, _("Row"));
    row_spin = make_spin(this);
    wxButton* ok = new wxButton(this, wxID_OK, _("Ok"));
    wxButton* cancel = new wxButton(this, wxID_CANCEL, _("Cancel"));
    SetTitle(_("Insert Playlist"));
    ok->SetDefault();

    wxStaticBoxSizer* sizer = new wxStaticBoxSizer(box, wxVERTICAL);
    wxGridSizer* grid = new wxGridSizer(2, 2, grid_gap, grid_gap);
    grid->Add(column_label, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(column_spin);
    grid->Add(row_label, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(row_spin);
    sizer->Add(grid, 1, wxEXPAND | wxALL, spin_border);
    wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(ok, 0, wxALL, button_border);
    buttons->Add(cancel, 0, wxALL, button_border);
    sizer->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, button_row_border);
    SetSizer(sizer);
    sizer->Fit(this);
    Layout();
    Centre(wxBOTH);
}
