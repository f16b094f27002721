/*
 * Limits errors per window of a second, where a new window begins with the first error after the
 * old one is over. Both public methods share the counters under one mutex, so whichever comes
 * first after the window gets the left-out count and the other gets 0.
 */
#include "core/qvl_error_rate.h"

bool qvl_error_rate::admit(int64_t now_ms, bool counted, int64_t& left_out_before)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!counted)
        left_out_ = 0;
    // Must come before the restart below, as it judges the old window: of 25 errors at 0 ms, 20
    // are told and 5 left out; one at 1000 ms gets 5 here and is told itself.
    left_out_before = take_left_out_locked(now_ms);
    if (!counted || second_over(now_ms)) {
        second_start_ms_ = now_ms;
        told_ = 0;
        frames_ = 0;
    }
    if (told_ < most_a_second) {
        ++told_;
        return true;
    }
    ++left_out_;
    return false;
}

int64_t qvl_error_rate::take_left_out_at_frame(int64_t now_ms)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    ++frames_;
    return take_left_out_locked(now_ms);
}

// A clock set back (a time sync) ends the second too.
bool qvl_error_rate::second_over(int64_t now_ms) const
{
    return now_ms < second_start_ms_ || now_ms - second_start_ms_ >= second_ms || frames_ >= most_frames_a_second;
}

int64_t qvl_error_rate::take_left_out_locked(int64_t now_ms)
{
    if (left_out_ == 0 || !second_over(now_ms))
        return 0;
    const int64_t left_out = left_out_;
    left_out_ = 0;
    return left_out;
}
