#pragma once
// How many errors the error reporter tells: at most most_a_second within one
// second of the program's clock (global_clock, held by tests), so that no
// flood of errors holds the main thread or fills the log, and never fewer
// for the rest of a run. The errors beyond are left out and counted; once
// their second is over the count is told in one line. A clock that stands
// (a time sync holds it) still lets the second end after as many frame steps
// as the fastest frame rate draws in a second, so that a sender who holds
// the clock cannot keep the log quiet. May be used from any thread.
#include <cstdint>
#include <mutex>

class qvl_error_rate {
public:
    // Room for the errors of a show's load told at once, while a flood costs
    // the main thread a few lines a second and leaves an error told before
    // it in the log window's newest 1000 entries for most of a minute.
    static constexpr int most_a_second = 20;
    static constexpr int64_t second_ms = 1000;
    // The frame steps a second lasts at most: the fastest frame rate.
    static constexpr int most_frames_a_second = 100;

    // Whether an error at the time (milliseconds of the program's clock) may
    // be told; an error that may not is counted as left out. left_out_before
    // becomes the count of a second that is over, to be told first (0 when
    // none was left out). The first error after the reporter's counters were
    // reset (as start-up resets them) starts a second anew: counted is false
    // then, and what was left out before is forgotten.
    bool admit(int64_t now_ms, bool counted, int64_t& left_out_before);
    // A frame step at the time: the count of the errors left out in a
    // second that is over then; 0 while the second goes on or none was left
    // out.
    int64_t take_left_out_at_frame(int64_t now_ms);

private:
    bool second_over(int64_t now_ms) const;
    int64_t take_left_out_locked(int64_t now_ms);

    std::mutex mutex_;
    int64_t second_start_ms_ = 0;
    int told_ = 0;
    int frames_ = 0;
    int64_t left_out_ = 0;
};
