#pragma once
// The clock of the timer device: the time it processed last (the real time,
// or the warped time while a time warp runs), the daily trigger, the sun
// state, and the state of the time warp. One record for the process; the
// timer device and the time warp keep it, the playlist reads it.
//
// Main thread only.
#include <wx/string.h>

#include <cstdint>
#include <limits>

struct qvl_timerclock {
    // A time (milliseconds since the epoch) that is none: the timer clock
    // before the timer device exists.
    static constexpr int64_t invalid_time = std::numeric_limits<int64_t>::min();

    // Whether a time warp runs.
    bool warp_running() const { return warp_steps_left > 0; }
    // Back to the real time: no warp, the clocks at the current time, the
    // sun state of the current time. Posts nothing.
    void return_to_real_time();

    int64_t timer_clock = invalid_time;
    // Set whenever the day of the month changes, cleared when the daily
    // trigger time has been reached.
    bool daily_armed = true;
    bool daytime_state = false;
    int64_t warp_steps_left = 0;
    int64_t warp_step_type = 0;
    double warp_speed = 0;
    int64_t warp_start_time = invalid_time;
    int64_t warp_start_clock = 0; // the global clock when the warp began
    wxString warp_date_text;      // "%Y-%m-%d" of the warped time
    wxString warp_time_text;      // "%H:%M:%S" of the warped time
};

qvl_timerclock& timer_clock_state();
