#include "io/qvl_scriptbudget.h"

#include <cstdlib>

void qvl_scriptbudget::enter(int64_t frame)
{
    if (entered_ && frame == frame_)
        return;
    entered_ = true;
    frame_ = frame;
    spent_ = 0;
}

bool qvl_scriptbudget::has_room(int64_t frame)
{
    enter(frame);
    return spent_ < frame_budget_ns;
}

void qvl_scriptbudget::spend(int64_t frame, int64_t ns)
{
    enter(frame);
    spent_ += ns;
}

// A clock set a minute back (a time sync) starts the minute again.
bool qvl_scriptbudget::tell_slowed(int64_t now_ms)
{
    if (told_ && std::llabs(now_ms - told_ms_) < slowed_told_every_ms)
        return false;
    told_ = true;
    told_ms_ = now_ms;
    return true;
}
