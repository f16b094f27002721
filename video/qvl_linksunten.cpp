#include "video/qvl_linksunten.h"

#include <cmath>

namespace {

// Milliseconds of one minute less the one clock interval of 24 that the
// 23 intervals between 24 stamps lack for a whole beat.
constexpr double clock_minute_ms = 60000.0 * 23 / 24;

} // namespace

qvl_linksunten::qvl_linksunten()
{
    instance_ = this;
}

qvl_linksunten::~qvl_linksunten()
{
    if (instance_ == this)
        instance_ = nullptr;
}

void qvl_linksunten::add_midi_clock_stamp(uint64_t milliseconds)
{
    std::lock_guard<std::mutex> lock(stamp_mutex_);
    clock_stamps_.push_back(static_cast<double>(milliseconds));
    while (clock_stamps_.size() > clock_stamps_for_bpm)
        clock_stamps_.pop_front();
}

float qvl_linksunten::midi_clock_bpm()
{
    std::lock_guard<std::mutex> lock(stamp_mutex_);
    if (clock_stamps_.size() < clock_stamps_for_bpm)
        return 0;
    const double span = clock_stamps_.back() - clock_stamps_.front();
    return span > 0 ? static_cast<float>(std::floor(clock_minute_ms / span + 0.5)) : 0;
}

size_t qvl_linksunten::midi_clock_stamp_count()
{
    std::lock_guard<std::mutex> lock(stamp_mutex_);
    return clock_stamps_.size();
}
