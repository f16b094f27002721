/*
 * Builds a small modal form with two number fields and the standard OK and Cancel buttons. The
 * constructor does all the work and leaves pointers to the two fields, which start at 0 with a
 * range of 0 to 100; a caller that needs other limits or values sets them before it shows the
 * dialog.
 */
#include "keystone/qvl_dialog_grabber.h"

#include "core/qvl_number_validator.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

namespace {

const int grab_size_border = 5;
const int grab_size_first_range = 100;
const int grab_size_columns = 2;

} // namespace

qvl_dialog_grabber::qvl_dialog_grabber(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("Define Grab Size"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    SetTitle(_("Dialog Grabsize"));
    auto* grid = new wxFlexGridSizer(grab_size_columns);
    // The grid has two columns and fills them in the order of adding, so each call makes one row.
    const auto add_row = [&](const wxString& label) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALL, grab_size_border);
        auto* spin = new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                    wxSP_ARROW_KEYS, 0, grab_size_first_range, 0);
        qvl_number_validator::attach(spin);
        grid->Add(spin);
        return spin;
    };
    width_control = add_row(_("Grab width in pixel"));
    height_control = add_row(_("Grab height in pixel"));
    grid->Add(new wxButton(this, wxID_OK), 0, wxALL, grab_size_border);
    grid->Add(new wxButton(this, wxID_CANCEL), 0, wxALL | wxALIGN_CENTER_HORIZONTAL, grab_size_border);
    SetSizer(grid);
    grid->Fit(this);
    Centre();
}
