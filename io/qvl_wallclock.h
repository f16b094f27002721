#pragma once
// The time of day and the calendar as the timer device and the time warp
// read them: milliseconds since the epoch from one clock (the system clock,
// or one a test sets), broken down in the machine's local time zone (the TZ
// environment variable included).
//
// Main thread only.
#include <wx/string.h>

#include <cstdint>
#include <ctime>
#include <functional>

class qvl_wallclock {
public:
    // Milliseconds since the epoch, from the clock in use.
    static int64_t now();
    // Replaces the system clock; an empty function brings it back.
    static void set_clock(std::function<int64_t()> clock);

    // The local calendar fields of the time.
    static std::tm local_fields(int64_t milliseconds);
    // The UTC offset of the local zone at the time, in seconds.
    static long utc_offset(int64_t milliseconds);
    // The time of day as local minutes after midnight (seconds dropped).
    static int minute_of_day(int64_t milliseconds);
    // 00:00:00 local time of the time's day.
    static int64_t local_midnight(int64_t milliseconds);
    // The time formatted by strftime in local time ("%H:%M:%S", ...).
    static wxString format(int64_t milliseconds, const char* format);
};
