/*
 * Builds the dialog's controls and moves their values to and from the settings. run drives it: it
 * fills the controls, brings their enabled state in line with the start type, shows the dialog
 * modally and stores the values only after OK. Selections are kept as item indexes, the speed,
 * count and time as the text shown, and the date as a decimal string of seconds. start_date can be
 * called without a dialog, given the settings.
 */
#include "io/qvl_dialog_timewarp.h"

#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "core/qvl_shell.h"
#include "io/qvl_wallclock.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/intl.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// Shared by reading and writing, so a changed path leaves the stored values behind.
const wxString settings_path = "/io/dialog_timewarp/";
constexpr int64_t milliseconds_per_second = 1000;
constexpr int days_per_week = 7;

// The combo box shows the text, added as an item first when none is equal
// to it (letter case aside).
void show_in_combo(wxComboBox* combo, const wxString& text)
{
    if (combo->FindString(text, false) == wxNOT_FOUND)
        combo->Append(text);
    combo->SetValue(text);
}

// wxDateTime takes a wxLongLong as milliseconds since the epoch, hence the factor: 60 seconds
// become 60000.
wxDateTime date_of(int64_t seconds)
{
    return wxDateTime(wxLongLong(seconds * milliseconds_per_second));
}

} // namespace

qvl_dialog_timewarp::qvl_dialog_timewarp(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("Time Warp Setup"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE)
{
    // The controls must exist before fill_from_settings or on_start_type is called, as both use
    // them unchecked.
    lay_out();
    Bind(wxEVT_RADIOBOX, [this](wxCommandEvent&) { on_start_type(); });
}

void qvl_dialog_timewarp::lay_out()
{
    auto* run_box = new wxStaticBoxSizer(wxVERTICAL, this, _("Run behaviour"));
    auto* start_box = new wxStaticBoxSizer(wxVERTICAL, this, _("Start time"));
    // The index of the choice is what gets stored, and on_start_type takes 0 as "Now", so a new
    // order would change the meaning of stored values. The count passed to the control must match
    // the array.
    const wxString start_types[] = {_("Now"), _("Date")};
    start_type = new wxRadioBox(this, wxID_ANY, _("Start time type"), wxDefaultPosition, wxDefaultSize,
                                2, start_types, 1, wxRA_SPECIFY_ROWS);
    calendar = new wxCalendarCtrl(this, wxID_ANY, wxDefaultDateTime, wxDefaultPosition, wxDefaultSize,
                                  wxCAL_SHOW_HOLIDAYS, "CalendarCtrl");
    // Has to come before SetSizerAndFit, which takes the calendar's minimum size into the size of
    // the dialog.
    widen_day_columns();
    start_time = new wxTextCtrl(this, wxID_ANY, "00:00:00");
    start_time->SetToolTip(_("Enter time here, format 'hh:mm:ss'"));
    auto* speed_label = new wxStaticText(this, wxID_ANY, _("Warp speed factor"));
    // The chosen item is stored as its whole text, the bracketed explanation included, so the
    // value is not a bare number: "60.0 (1sec ~ 1min)".
    const wxString speeds[] = {"10.0", "60.0 (1sec ~ 1min)", "3600.0 (1sec ~ 1hr)", "86400.0 (1sec ~ 1d)"};
    speed = new wxComboBox(this, wxID_ANY, speeds[0], wxDefaultPosition, wxDefaultSize, 4, speeds,
                           wxCB_DROPDOWN);
    speed->SetToolTip(_("The runtime will speed up by this factor\nto allow testing of long playlists in short time"));
    auto* count_label = new wxStaticText(this, wxID_ANY, _("Run for .."));
    const wxString counts[] = {"10", "100", "1000", "10000", "100000"};
    step_count = new wxComboBox(this, wxID_ANY, counts[0], wxDefaultPosition, wxDefaultSize, 5, counts,
                                wxCB_DROPDOWN);
    // Stored by index like the start type, so the order matters here too.
    const wxString step_types[] = {_("Events triggered"), _("Seconds real"), _("Seconds simulated")};
    step_type = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 3, step_types);
    // Starting values for a dialog that has not been filled; fill_from_settings replaces them.
    start_type->SetSelection(0);
    speed->SetSelection(0);
    step_count->SetSelection(0);
    step_type->SetSelection(0);

    start_box->Add(start_type, 0, wxEXPAND | wxALL, 5);
    start_box->Add(calendar, 1, wxEXPAND | wxALL, 5);
    start_box->Add(start_time, 0, wxEXPAND | wxALL, 5);
    // An empty spacer that keeps the start column at least 180 pixels wide.
    start_box->Add(180, 5);
    run_box->Add(speed_label, 0, wxALL, 5);
    run_box->Add(speed, 0, wxEXPAND | wxALL, 5);
    run_box->Add(count_label, 0, wxALL, 5);
    run_box->Add(step_count, 0, wxEXPAND | wxALL, 5);
    run_box->Add(step_type, 0, wxEXPAND | wxALL, 5);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    columns->Add(start_box, 1, wxEXPAND | wxALL, 5);
    columns->Add(run_box, 1, wxEXPAND | wxALL, 5);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_OK), 0, wxALL, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL), 0, wxALL, 5);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(columns, 1, wxEXPAND);
    top->Add(buttons, 0, wxALIGN_CENTER);
    SetSizerAndFit(top);
}

// The calendar spreads its seven columns over the width it is given: a space
// beside each of its day names keeps them apart (at its least width they
// run together, "SunMonTue").
void qvl_dialog_timewarp::widen_day_columns()
{
    // Measured in the calendar's own font. With a best width of 200 and a space of 4 pixels, the
    // minimum becomes 200 + 7 x 4 = 228; the height is left to the control.
    const int space = calendar->GetTextExtent(" ").x;
    calendar->SetMinSize(wxSize(calendar->GetBestSize().x + days_per_week * space, wxDefaultCoord));
}

void qvl_dialog_timewarp::run()
{
    qvl_dialog_timewarp dialog(the_main_window());
    dialog.fill_from_settings();
    // Setting a radio box selection from code sends no event, so the bound handler has not run and
    // the enabled state must be set here.
    dialog.on_start_type();
    if (dialog.ShowModal() == wxID_OK)
        dialog.store_to_settings();
}

int64_t qvl_dialog_timewarp::start_date(qvl_settings& settings)
{
    // The clock's value is divided from milliseconds down to seconds, the unit of the stored date.
    const int64_t now = qvl_wallclock::now() / milliseconds_per_second;
    long long seconds = 0;
    const wxString text = settings.get_string(settings_path, "startdate", wxString::Format("%lld", (long long)now));
    // ToLongLong fails on empty text and on text that is not wholly a number, such as "12abc"; the
    // current time then stands in.
    return text.ToLongLong(&seconds) ? seconds : now;
}

void qvl_dialog_timewarp::fill_from_settings()
{
    qvl_use<qvl_settings> settings;
    start_type->SetSelection(settings->get(qvl_ranges::time_warp_start));
    // A stored speed that matches no item is appended to the list, so a value typed earlier can be
    // picked again.
    show_in_combo(speed, settings->get_string(settings_path, "warpspeed", "10.0"));
    show_in_combo(step_count, settings->get_string(settings_path, "stepcount", "10"));
    step_type->SetSelection(settings->get(qvl_ranges::time_warp_step));
    start_time->SetValue(settings->get_string(settings_path, "starttime", "00:00:00"));
    const wxDateTime date = date_of(start_date(*settings));
    // Without a valid date the calendar keeps the one it already shows.
    if (date.IsValid())
        calendar->SetDate(date);
}

void qvl_dialog_timewarp::store_to_settings() const
{
    qvl_use<qvl_settings> settings;
    // The date and time are stored even when the warp starts now, so they are back when the user
    // later switches to a date.
    settings->set_int(settings_path, "starttimetype", start_type->GetSelection());
    // The calendar's value is in milliseconds; the division undoes the factor in date_of.
    const long long seconds = (calendar->GetDate().GetValue() / milliseconds_per_second).GetValue();
    settings->set_string(settings_path, "startdate", wxString::Format("%lld", seconds));
    settings->set_int(settings_path, "steptype", step_type->GetSelection());
    settings->set_string(settings_path, "warpspeed", speed->GetValue());
    settings->set_string(settings_path, "stepcount", step_count->GetValue());
    settings->set_string(settings_path, "starttime", start_time->GetValue());
}

// Called for each change of the radio box and once by run before the dialog appears. Disabled
// controls keep their values, so switching to "Now" and back loses nothing.
void qvl_dialog_timewarp::on_start_type()
{
    const bool at_date = start_type->GetSelection() != 0;
    calendar->Enable(at_date);
    start_time->Enable(at_date);
}
