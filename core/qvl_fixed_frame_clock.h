#pragma once
// The clock while frames are recorded in fixed frame times: exactly one frame
// period per frame, counted from where fixed frame times began, so no
// truncated fractions add up.
#include <cstdint>

class qvl_fixed_frame_clock {
public:
    // The clock of the next frame, given the clock of the current one.
    int64_t advance(int64_t clock, int framerate);
    // Fixed frame times ended; the next advance starts counting anew.
    void stop() { running_ = false; }

private:
    bool running_ = false;
    int framerate_ = 0;
    int64_t base_clock_ = 0;
    int64_t frames_ = 0;
};
