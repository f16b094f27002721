/*
 * Holds the one timer clock record of the process, made on first use, and resets it to real time.
 */
#include "io/qvl_timerclock.h"

#include "io/qvl_suntimes.h"
#include "io/qvl_wallclock.h"

void qvl_timerclock::return_to_real_time()
{
    warp_steps_left = 0;
    warp_time_text.clear();
    warp_date_text.clear();
    timer_clock = qvl_wallclock::now();
    warp_start_time = timer_clock;
    daytime_state = is_daytime(timer_clock);
}

qvl_timerclock& timer_clock_state()
{
    static qvl_timerclock state;
    return state;
}
