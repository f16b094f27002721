/*
 * Adds up the forward steps between successive readings of the global clock.
 */
#include "core/qvl_clock_stopwatch.h"

#include "core/qvl_globals.h"

qvl_clock_stopwatch::qvl_clock_stopwatch() : seen_(global_clock) {}

void qvl_clock_stopwatch::restart_at(int64_t time)
{
    seen_ = time;
    counted_ = 0;
}

int64_t qvl_clock_stopwatch::elapsed()
{
    const int64_t now = global_clock;
    if (now > seen_)
        counted_ += now - seen_;
    // Follows a clock set back too: readings of 100, 40 and 70 count 30.
    seen_ = now;
    return counted_;
}
