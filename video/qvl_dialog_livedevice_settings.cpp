/*
 * Builds a form of four label and control rows over a row of two buttons, and keeps one choice
 * from being picked by hand. The constructor first creates the controls as children of the dialog,
 * which deletes them with itself, then lays them out in one grid. Callers work directly on the
 * public control pointers, so these are valid only while the dialog lives.
 */
#include "video/qvl_dialog_livedevice_settings.h"

#include "core/qvl_number_validator.h"
#include "core/qvl_setting_ranges.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include <utility>

namespace {

constexpr int cell_border = 10;
constexpr int grid_rows = 5;
constexpr int grid_columns = 2;
// Wide enough for long device names once the dialog has fitted itself.
const char* const placeholder = "------------------------------------------";

wxSpinCtrl* make_spin(wxWindow* parent, const qvl_int_setting& setting)
{
    // The parent window owns the spin control. Its limits and first value all come from the
    // setting, so the dialog has no ranges of its own.
    auto* spin = new wxSpinCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                                setting.least, setting.most, setting.fallback);
    qvl_number_validator::attach(spin);
    return spin;
}

} // namespace

wxBEGIN_EVENT_TABLE(qvl_dialog_livedevice_settings, wxDialog)
    EVT_CHOICE(wxID_ANY, qvl_dialog_livedevice_settings::on_state_choice)
wxEND_EVENT_TABLE()

qvl_dialog_livedevice_settings::qvl_dialog_livedevice_settings(wxWindow* parent, wxWindowID id,
                                                               const wxString& title, const wxPoint& position,
                                                               const wxSize& size)
    : wxDialog(parent, id, title, position, size, wxDEFAULT_DIALOG_STYLE)
{
    device_label = new wxStaticText(this, wxID_ANY, placeholder);
    const wxString states[] = {_("open"), _("do not open"), _("fail")};
    state_choice = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 3, states);
    width_label = new wxStaticText(this, wxID_ANY, _("Capture Width"));
    width_spin = make_spin(this, qvl_ranges::live_width);
    height_label = new wxStaticText(this, wxID_ANY, _("Capture Height"));
    height_spin = make_spin(this, qvl_ranges::live_height);
    fps_label = new wxStaticText(this, wxID_ANY, _("Capture Frames per Second"));
    fps_spin = make_spin(this, qvl_ranges::live_fps);
    // The stock ids bring standard labels and let wxDialog end the modal loop itself, so the event
    // table needs no button entries.
    ok_button = new wxButton(this, wxID_OK);
    cancel_button = new wxButton(this, wxID_CANCEL);

    SetTitle(_("Live Devices"));
    // Selecting from code sends no choice event, so a caller can show "fail" this way without
    // on_state_choice turning it back.
    state_choice->SetSelection(0);

    auto* grid = new wxFlexGridSizer(grid_rows, grid_columns, 0, 0);
    // The grid fills row by row: these four pairs and the two buttons make 10 cells, exactly
    // grid_rows times grid_columns.
    const std::pair<wxWindow*, wxWindow*> rows[] = {
        {device_label, state_choice}, {width_label, width_spin}, {height_label, height_spin}, {fps_label, fps_spin}};
    for (const auto& [label, value] : rows) {
        grid->Add(label, 0, wxALL | wxALIGN_CENTER_VERTICAL, cell_border);
        grid->Add(value, 0, wxALL, cell_border);
    }
    grid->Add(ok_button, 0, wxALL | wxALIGN_CENTER, cell_border);
    grid->Add(cancel_button, 0, wxALL | wxALIGN_CENTER, cell_border);
    SetSizer(grid);
    // Fit needs the complete grid to measure and replaces the size passed in; centring comes last
    // because it depends on the final size.
    grid->Fit(this);
    Layout();
    Centre(wxBOTH);
}

void qvl_dialog_livedevice_settings::on_state_choice(wxCommandEvent& event)
{
    // Both sides are translated strings, so the comparison holds in whatever language the choices
    // were filled with.
    if (state_choice->GetStringSelection() == _("fail"))
        state_choice->SetStringSelection(_("do not open"));
    event.Skip();
}
