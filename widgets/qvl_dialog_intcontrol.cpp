/*
 * Lets the user enter a number, a time or a pool of numbers, with one of three entry fields
 * enabled at a time. The choices live in random_pool_chosen, format_enabled and format_selection;
 * the event handlers change these and call update_controls, which brings the radio boxes and
 * fields into line. get_entry_text then reads the field that belongs to the current choice. The
 * pool text is parked in stored_pool_text while another field is in use.
 */
#include "widgets/qvl_dialog_intcontrol.h"

#include "core/qvl_number_validator.h"
#include "core/qvl_utils.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

namespace {

const int spinner_max = 100000000;
const int border = 5;
const char* const initial_pool_text = "1,2,3,3x4,2-4,5x7-9";

} // namespace

wxBEGIN_EVENT_TABLE(qvl_dialog_intcontrol, wxDialog)
    EVT_RADIOBOX(qvl_dialog_intcontrol::type_radio_id, qvl_dialog_intcontrol::on_type_selected)
    EVT_RADIOBOX(qvl_dialog_intcontrol::format_radio_id, qvl_dialog_intcontrol::on_format_selected)
wxEND_EVENT_TABLE()

qvl_dialog_intcontrol::qvl_dialog_intcontrol(wxWindow* parent, wxWindowID id, const wxString& title,
                                             const wxPoint& position, const wxSize& size)
    : wxDialog(parent, id, title, position, size, wxDEFAULT_DIALOG_STYLE)
{
    create_controls();
    apply_control_properties();
    build_layout();
    random_pool_chosen = false;
    format_enabled = false;
    format_selection = 0;
    // Must come after the controls exist and the choices are set. The pool box is still enabled at
    // this point, so this first call parks the initial pool text and blanks the box.
    update_controls();
}

void qvl_dialog_intcontrol::create_controls()
{
    static_box = new wxStaticBox(this, wxID_ANY, _("Enter Number"));
    // The order of the entries has to agree with type_number and type_random_pool, which are
    // compared with the selected index.
    const wxString types[] = {_("Number"), _("Number from random pool")};
    type_radio = new wxRadioBox(static_box, type_radio_id, _("Select Type"), wxDefaultPosition, wxDefaultSize,
                                2, types, 0, wxRA_SPECIFY_ROWS);
    number_spinner = new wxSpinCtrl(static_box, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                    wxSP_ARROW_KEYS, 0, spinner_max, 0);
    qvl_number_validator::attach(number_spinner);
    time_text = new wxTextCtrl(static_box, wxID_ANY, wxEmptyString);
    pool_text = new wxTextCtrl(static_box, wxID_ANY, initial_pool_text);
    // The index of the chosen entry is handed to format_time, so the order matters here too.
    const wxString formats[] = {_("Milliseconds"), _("Standard Time"), _("SMTPE")};
    format_radio = new wxRadioBox(static_box, format_radio_id, _("Display Format"), wxDefaultPosition,
                                  wxDefaultSize, 3, formats, 0, wxRA_SPECIFY_ROWS);
    ok_button = new wxButton(this, wxID_OK);
}

void qvl_dialog_intcontrol::apply_control_properties()
{
    SetTitle(_("Integer Settings"));
    type_radio->SetSelection(type_number);
    // The -1 leaves the height at the control's default.
    number_spinner->SetMinSize(wxSize(150, -1));
    time_text->SetMinSize(wxSize(165, 21));
    pool_text->SetToolTip(_("Enter eg. '1-3,4,5,2x6-8'\nThis will form a pool of numbers\nfrom which one is chosen"));
    format_radio->SetSelection(0);
}

void qvl_dialog_intcontrol::build_layout()
{
    auto* sizer = new wxStaticBoxSizer(static_box, wxVERTICAL);
    sizer->Add(type_radio, 0, 0, 0);
    sizer->Add(number_spinner, 0, wxEXPAND | wxALL, border);
    sizer->Add(time_text, 0, wxEXPAND | wxALL, border);
    sizer->Add(pool_text, 0, wxEXPAND | wxALL, border);
    sizer->Add(format_radio, 0, wxBOTTOM, border);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(ok_button, 0, 0, 0);
    sizer->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL, 0);
    SetSizer(sizer);
    // Fit sizes the dialog to its contents, which overrides the size given to the constructor, as
    // Centre overrides the position.
    sizer->Fit(this);
    Layout();
    Centre(wxBOTH);
}

void qvl_dialog_intcontrol::update_controls()
{
    // The pool text is out only while its box is enabled; only then is there
    // a pool text to park.
    const bool pool_text_out = pool_text->IsEnabled();
    // Setting a selection from code sends no radio box event, so this does not lead back into the
    // handlers.
    type_radio->SetSelection(random_pool_chosen ? type_random_pool : type_number);
    format_radio->SetSelection(format_selection);
    number_spinner->Disable();
    time_text->Disable();
    pool_text->Disable();
    switch (type_radio->GetSelection()) {
    case type_random_pool:
        pool_text->Enable();
        pool_text->SetFocus();
        pool_text->ChangeValue(stored_pool_text);
        break;
    case type_number:
        if (format_enabled) {
            time_text->Enable();
            time_text->SetFocus();
            time_text->SelectAll();
        } else {
            number_spinner->Enable();
            number_spinner->SetFocus();
            // A range of -1 to -1 selects the whole text, so typing replaces the number.
            number_spinner->SetSelection(-1, -1);
        }
        // With "1-3" in the box, choosing the plain number parks "1-3" and blanks the box;
        // choosing the pool again puts it back. A repeated call in number mode finds the box
        // disabled and does not overwrite the parked text with the blank.
        if (pool_text_out)
            stored_pool_text = pool_text->GetValue();
        pool_text->ChangeValue(wxEmptyString);
        break;
    default:
        break;
    }
}

// A time is returned as typed, not converted to milliseconds; the spinner's value comes back as
// decimal digits.
wxString qvl_dialog_intcontrol::get_entry_text() const
{
    switch (type_radio->GetSelection()) {
    case type_random_pool:
        return pool_text->GetValue();
    case type_number:
        return format_enabled ? time_text->GetValue() : wxString::Format("%d", number_spinner->GetValue());
    default:
        return wxString();
    }
}

void qvl_dialog_intcontrol::on_type_selected(wxCommandEvent& event)
{
    random_pool_chosen = type_radio->GetSelection() == type_random_pool;
    update_controls();
    // Skipping the event lets other handlers up the chain see it as well.
    event.Skip();
}

void qvl_dialog_intcontrol::on_format_selected(wxCommandEvent& event)
{
    // The typed time is carried over through milliseconds, so the same moment is shown in the new
    // format. While the format is disabled the choice is not recorded, and update_controls sets
    // the radio box back to the stored one.
    if (format_enabled) {
        const int milliseconds = parse_time(time_text->GetValue());
        format_selection = format_radio->GetSelection();
        // ChangeValue, unlike SetValue, sends no text event.
        time_text->ChangeValue(format_time(milliseconds, format_selection));
    }
    update_controls();
    event.Skip();
}
