#pragma once
// The global clock of the last 50 GUI frames, from which the frame rate and
// the last frame interval are read. The frame timer reads the interval, so
// the queue has its own lock.
#include <wx/thread.h>

#include <cstdint>
#include <deque>

class qvl_framestats {
public:
    static constexpr size_t capacity = 50;

    // Appends a frame's clock, dropping the oldest beyond the capacity.
    void add_frame(int64_t clock);
    size_t size() const;
    // 0 with fewer than two frames or no time between the first and last.
    double frames_per_second() const;
    // Milliseconds between the last two frames; 0 with fewer than two.
    double last_frame_interval() const;

private:
    std::deque<int64_t> clocks_;
    mutable wxMutex mutex_{wxMUTEX_RECURSIVE};
};

// The process-wide frame statistics.
qvl_framestats& frame_stats();

double get_frames_per_second();
double get_last_frame_interval();

// What the OSC live-sign reply reports of this machine.
float get_cpu_load();
int get_cpu_count();
