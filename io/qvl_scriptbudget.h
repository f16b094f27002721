#pragma once
// The time that the scripts of all mapping lines together may take in one
// frame (every call made while the frame counter shows one value), read on
// the engine's clock: the main thread's processor time, as the bound of one
// call (qvl_scriptlimits). A call starts only while some of frame_budget_ns
// is left; once started it may run on to its own bound. Scripts keep the
// budget by waiting their turn in a later frame, never by being stopped: a
// script alone in the frames takes them whole, within its own bound.
//
// The log names a script that waited at most once a minute of the program's
// clock (slowed_told_every_ms), so that the cause of frames skipped by the
// scripts is seen without a line each frame.
//
// Main thread only.
#include <cstdint>

class qvl_scriptbudget {
public:
    static constexpr int64_t ns_per_ms = 1000000;
    static constexpr int64_t frame_budget_ms = 20;
    static constexpr int64_t frame_budget_ns = frame_budget_ms * ns_per_ms;
    static constexpr int64_t slowed_told_every_ms = 60000;

    // Whether a call may start in the frame.
    bool has_room(int64_t frame);
    // Work in the frame took this long on the engine's clock.
    void spend(int64_t frame, int64_t ns);
    // Work of a script waited for a later frame at the time (milliseconds of
    // the program's clock): whether the log is to name it now.
    bool tell_slowed(int64_t now_ms);

private:
    void enter(int64_t frame);

    bool entered_ = false;
    int64_t frame_ = 0;
    int64_t spent_ = 0;
    bool told_ = false;
    int64_t told_ms_ = 0;
};
