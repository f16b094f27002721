#pragma once
// The "Time Warp Setup" dialog: where a warp starts (now, or at a date and
// time), how fast it runs and how long. Its values live under
// "/io/dialog_timewarp/": starttimetype, startdate (seconds since the epoch,
// 64-bit), starttime ("hh:mm:ss"), warpspeed and stepcount (as typed; a
// typed text that is no item of its list is offered as one the next time),
// steptype.
#include <wx/calctrl.h>
#include <wx/dialog.h>

#include <cstdint>

class qvl_settings;
class wxChoice;
class wxComboBox;
class wxRadioBox;
class wxTextCtrl;

class qvl_dialog_timewarp : public wxDialog {
public:
    explicit qvl_dialog_timewarp(wxWindow* parent);

    // Shows the dialog with the main window as parent, filled from the
    // settings; OK stores its values.
    static void run();

    // The stored start date in seconds since the epoch; the current time
    // when none is stored.
    static int64_t start_date(qvl_settings& settings);

    void fill_from_settings();
    void store_to_settings() const;
    // The calendar and the time field are enabled unless the warp starts now.
    void on_start_type();

    wxRadioBox* start_type = nullptr;
    wxCalendarCtrl* calendar = nullptr;
    wxTextCtrl* start_time = nullptr;
    wxComboBox* speed = nullptr;
    wxComboBox* step_count = nullptr;
    wxChoice* step_type = nullptr;

private:
    void lay_out();
    void widen_day_columns();
};
