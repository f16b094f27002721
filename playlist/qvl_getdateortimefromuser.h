#pragma once
// Asks for the date of a date condition or the time of a time condition of
// a playlist cell. It always holds a date picker and a time text; each use
// disables the one that does not apply.
#include <wx/dialog.h>

#include <cstdint>
#include <optional>

class wxButton;
class wxDatePickerCtrl;
class wxTextCtrl;

class qvl_getdateortimefromuser : public wxDialog {
public:
    // Times of day, in milliseconds after midnight, lie up to 23:59:59.
    static constexpr int64_t last_time_of_day_ms = 86399000;

    qvl_getdateortimefromuser(wxWindow* parent, wxWindowID id, const wxString& title,
                              const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    // Shows the date (milliseconds since 1970 UTC) and takes the picked
    // one on OK; whether it changed the date.
    static bool ask_date(wxWindow* parent, std::optional<int64_t>& date);
    // Shows the time of day and takes the typed one ("hh:mm:ss") on OK,
    // unless it lies outside the day; whether it changed the time.
    static bool ask_time(wxWindow* parent, int64_t& time_ms);
    // "hh:mm:ss" as milliseconds after midnight; none outside the day.
    static std::optional<int64_t> time_of_day(const wxString& text);

    wxDatePickerCtrl* date_picker = nullptr;
    wxTextCtrl* time_text = nullptr;
    wxButton* ok_button = nullptr;
    wxButton* cancel_button = nullptr;
};
