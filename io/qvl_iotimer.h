#pragma once
// The clock and the calendar as an input device (mapping name
// "timermappings"). Once per frame it compares the local time with the time
// it processed last and posts an event (keyA 0, keyB the event number, value
// 0) for each calendar field that differs, for the daily trigger time, for
// sunrise and sunset; "warp start" and "system start" are posted when a time
// warp starts and when start-up has finished. An event is posted only when
// the device has an entry for it (a line was ever loaded for it).
//
// While a time warp runs the device works on the warped time; with "Do only
// warps" checked in the main window's menu it does nothing, not even
// dispatch, while no warp runs.
//
// Main thread only.
#include "io/qvl_iobase.h"

#include <ctime>

class qvl_iotimer : public qvl_iobase {
public:
    enum event : int {
        secondly = 0,
        minutely = 1,
        hourly = 2,
        daily = 3,
        weekly = 4,
        monthly = 5,
        yearly = 6,
        century = 7,
        sunrise = 8,
        sunset = 9,
        warp_start = 10,
        system_start = 11,
    };
    static constexpr int event_count = 12;

    // Starts the timer clock at the current time.
    qvl_iotimer();

    void process_pending() override;

    wxString device_name() const override { return "Timer"; }
    // The event's text; "---" for no key or no event.
    wxString key_to_text(int key_a, int key_b) const override;
    // (0, the event) for exactly an event's text, else no key.
    void text_to_key(const wxString& text, int& key_a, int& key_b) const override;
    // The event texts in byte order.
    wxArrayString event_suggestions() const override;

    // Posts the event when the device has an entry for it; whether it did.
    bool post_timer_event(int number);
    // "system start" on the timer device of the object graph, if any.
    static void fire_system_start_event();

private:
    // Posts the events of the fields in which the times differ and returns
    // how many were posted.
    int post_calendar_events(int64_t last, int64_t now);
    bool daily_time_reached(const std::tm& now);
    static bool only_warps();
};

// The timer device of the object graph; none while it does not exist.
extern qvl_iotimer* the_timer_device;
