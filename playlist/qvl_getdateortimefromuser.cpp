#include "playlist/qvl_getdateortimefromuser.h"

#include "core/qvl_messagebox.h"
#include "core/qvl_utils.h"

#include <wx/button.h>
#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

namespace {

const int date_control_border = 5;

} // namespace

qvl_getdateortimefromuser::qvl_getdateortimefromuser(wxWindow* parent, wxWindowID id, const wxString& title,
                                                     const wxPoint& position, const wxSize& size)
    : wxDialog(parent, id, title, position, size, wxDEFAULT_DIALOG_STYLE)
{
    wxStaticBox* box = new wxStaticBox(this, wxID_ANY, _("Enter date, enter time"));
    date_picker = new wxDatePickerCtrl(this, wxID_ANY, wxDefaultDateTime, wxDefaultPosition, wxDefaultSize,
                                       wxDP_DEFAULT | wxDP_SHOWCENTURY, wxDefaultValidator, "datectrl");
    time_text = new wxTextCtrl(this, wxID_ANY, _("00:00:00"));
    ok_button = new wxButton(this, wxID_OK);
    cancel_button = new wxButton(this, wxID_CANCEL);

    wxStaticBoxSizer* sizer = new wxStaticBoxSizer(box, wxVERTICAL);
    sizer->Add(date_picker, 0, wxALL, date_control_border);
    sizer->Add(time_text, 0, wxALL, date_control_border);
    wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(ok_button, 0, wxALL, date_control_border);
    buttons->Add(cancel_button, 0, wxALL, date_control_border);
    sizer->Add(buttons, 1, wxEXPAND);
    SetSizer(sizer);
    sizer->Fit(this);
    Layout();
    Centre(wxBOTH);
}

bool qvl_getdateortimefromuser::ask_date(wxWindow* parent, std::optional<int64_t>& date)
{
    qvl_getdateortimefromuser dialog(parent, wxID_ANY, _("Enter date"));
    if (date)
        dialog.date_picker->SetValue(wxDateTime(wxLongLong(*date)));
    dialog.time_text->Disable();
    if (dialog.ShowModal() != wxID_OK)
        return false;
    date = dialog.date_picker->GetValue().GetValue().GetValue();
    return true;
}

bool qvl_getdateortimefromuser::ask_time(wxWindow* parent, int64_t& time_ms)
{
    qvl_getdateortimefromuser dialog(parent, wxID_ANY, _("Enter time as hh:mm:ss"));
    dialog.date_picker->Disable();
    dialog.time_text->SetValue(wxTimeSpan::Milliseconds(time_ms).Format("%H:%M:%S"));
    if (dialog.ShowModal() != wxID_OK)
        return false;
    const wxString text = dialog.time_text->GetValue();
    const std::optional<int64_t> entered = time_of_day(text);
    if (!entered) {
        qvl_messagebox(parent,
                       wxString::Format(_("The time \"%s\" lies outside the day, so the condition keeps its "
                                          "time.\nPlease enter a time from 00:00:00 to 23:59:59."),
                                        text),
                       _("Time not changed"))
            .ShowModal();
        return false;
    }
    time_ms = *entered;
    return true;
}

std::optional<int64_t> qvl_getdateortimefromuser::time_of_day(const wxString& text)
{
    const int64_t milliseconds = parse_hms(text);
    if (milliseconds < 0 || milliseconds > last_time_of_day_ms)
        return std::nullopt;
    return milliseconds;
}
