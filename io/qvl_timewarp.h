#pragma once
// The time warp: the timer device runs on a faster clock that may start at
// another date and time, so that mappings on timer events and the playlist's
// date and time conditions can be tried in minutes instead of days. It is
// set up in the "Time Warp Setup" dialog (stored under
// "/io/dialog_timewarp/") and started and stopped from the main window's
// menu. A warp runs for a number of steps: frames that posted a timer event,
// seconds of the global clock, or warped seconds.
//
// Main thread only.
#include <wx/string.h>

#include <cstdint>

class qvl_timewarp {
public:
    // What a warp counts.
    enum step_type : int { events_triggered = 0, seconds_real = 1, seconds_simulated = 2 };
    // Where a warp starts.
    enum start_type : int { start_now = 0, start_at_date = 1 };

    // The set-up dialog; OK stores its values. Starts nothing.
    static void run_setup();
    // Starts a warp from the settings, or stops the one that runs. A speed
    // that is no finite number or a step count that is no integer above 0
    // is reported and starts nothing.
    static void start();
    // Ends a warp: the timer returns to the real time, posting nothing.
    static void stop();

    // The warped time of this frame while a warp runs; ends a warp that
    // has run its real or warped seconds (this frame still has the time).
    static int64_t warped_frame_time();
};

// What the playlist reads: whether a warp runs, the time the timer processed
// last (the real time when no warp runs), and the warped date and time texts.
bool time_warp_active();
int64_t warped_now();
wxString warped_date_text();
wxString warped_time_text();
