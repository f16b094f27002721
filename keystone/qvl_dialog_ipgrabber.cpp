#include "keystone/qvl_dialog_ipgrabber.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

const int ipgrabber_rows = 6;
const int ipgrabber_columns = 2;
const int ipgrabber_gap = 5;
const int ipgrabber_border = 10;
const int ipgrabber_first_side = 256;
const char* const ipgrabber_first_corner = "0.1";
const char* const ipgrabber_first_section = "0.25";

} // namespace

qvl_dialog_ipgrabber::qvl_dialog_ipgrabber(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("Network Grabber Settings"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    auto* frame = new wxStaticBox(this, wxID_ANY, _("sizer_1"));
    auto* grid = new wxFlexGridSizer(ipgrabber_rows, ipgrabber_columns, ipgrabber_gap, ipgrabber_gap);
    const auto add_spin = [&](const wxString& label) {
        grid->Add(new wxStaticText(this, wxID_ANY, label));
        auto* spin = new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                    wxSP_ARROW_KEYS, 0, largest_side, ipgrabber_first_side);
        grid->Add(spin);
        return spin;
    };
    const auto add_text = [&](const wxString& label, const wxString& value) {
        grid->Add(new wxStaticText(this, wxID_ANY, label));
        auto* text = new wxTextCtrl(this, wxID_ANY, value);
        grid->Add(text);
        return text;
    };
    width_control = add_spin(_("Grab width in pixel"));
    height_control = add_spin(_("Grab height in pixel"));
    x_control = add_text(_("Grab position x"), ipgrabber_first_corner);
    y_control = add_text(_("Grab position y"), ipgrabber_first_corner);
    // Both section fields carry the same label: the first holds the
    // region's width, the second its height.
    section_width_control = add_text(_("Grab section y"), ipgrabber_first_section);
    section_height_control = add_text(_("Grab section y"), ipgrabber_first_section);
    auto* boxed = new wxStaticBoxSizer(frame, wxVERTICAL);
    boxed->Add(grid, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, ipgrabber_border);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_OK));
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(boxed);
    column->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);
    SetSizer(column);
    column->Fit(this);
}
