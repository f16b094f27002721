/*
 * Keeps a sliding window of frame clocks behind one lock and derives the rate and interval from
 * it, with free functions that read one shared instance.
 */
#include "widgets/qvl_framestats.h"

void qvl_framestats::add_frame(int64_t clock)
{
    wxMutexLocker lock(mutex_);
    clocks_.push_back(clock);
    // Each call adds one clock, so dropping one is enough.
    if (clocks_.size() > capacity)
        clocks_.pop_front();
}

size_t qvl_framestats::size() const
{
    wxMutexLocker lock(mutex_);
    return clocks_.size();
}

double qvl_framestats::frames_per_second() const
{
    wxMutexLocker lock(mutex_);
    if (clocks_.size() < 2 || clocks_.back() == clocks_.front())
        return 0.0;
    // n clocks span n - 1 intervals: 50 clocks over 980 ms give 49 * 1000 / 980 = 50.
    return static_cast<double>(clocks_.size() - 1) * 1000.0 /
           static_cast<double>(clocks_.back() - clocks_.front());
}

double qvl_framestats::last_frame_interval() const
{
    wxMutexLocker lock(mutex_);
    if (clocks_.size() < 2)
        return 0.0;
    return static_cast<double>(clocks_.back() - clocks_[clocks_.size() - 2]);
}

qvl_framestats& frame_stats()
{
    static qvl_framestats stats;
    return stats;
}

double get_frames_per_second()
{
    return frame_stats().frames_per_second();
}

double get_last_frame_interval()
{
    return frame_stats().last_frame_interval();
}

float get_cpu_load()
{
    return 0.0f;
}

int get_cpu_count()
{
    return wxThread::GetCPUCount();
}
