#pragma once
// Time on the global clock since a moment, for what runs at intervals of it
// (the OSC live sign and reports, a delayed patch): it counts only the
// clock's steps forwards. A clock set back (a time master's clock request,
// or the program's own clock coming back when a request's hold ends) stands
// still for it, where a difference of clock values would wait days for the
// clock to come back; a clock set ahead counts as time that passed. Asked at
// least once a frame step. Main thread.
#include <cstdint>

class qvl_clock_stopwatch {
public:
    // Starts at the global clock's time.
    qvl_clock_stopwatch();

    // Starts again, at the time as the clock's present.
    void restart_at(int64_t time);
    // Milliseconds counted since the start.
    int64_t elapsed();

private:
    int64_t seen_;
    int64_t counted_ = 0;
};
