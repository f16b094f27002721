/*
 * Moves a widget value along a chosen curve while the global clock runs from a start to an end
 * time. start records the curve's inputs and works out the end value at once. value first allows
 * for a clock set back, then returns either that end value or the clamped point on the curve.
 * Starts in a row share a count and a base, from which the ping-pong curve finds its place.
 */
#include "core/qvl_animvalue.h"

#include "core/qvl_globals.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>

namespace {

constexpr int highest_type = 10;

double fraction(double x)
{
    // Floor rather than truncation wraps negatives upwards: -0.25 gives 0.75. A whole number gives
    // 0.
    return x - std::floor(x);
}

// Rises 0..1 over even integer parts and falls 1..0 over odd ones.
double triangle(double x)
{
    const bool odd = std::fmod(std::trunc(x), 2.0) != 0;
    return odd ? 1 - fraction(x) : fraction(x);
}

// Written so that a value that is not a number comes out as 0.
double clamp_unit(double x)
{
    if (x > 1)
        return 1;
    return x >= 0 ? x : 0;
}

} // namespace

void qvl_animvalue::start(int type, double start_time, double start_value, double target,
                          double duration, double parameter)
{
    start_time_ = start_time;
    // A start time still ahead of the clock must not look like a clock set back at the first read,
    // hence the smaller of the two.
    seen_ = std::min(start_time, global_clock_real);
    start_value_ = start_value;
    target_ = target;
    parameter_ = parameter;
    duration_ = duration;
    if (duration == last_duration_ && parameter == last_parameter_) {
        ++repeat_count_;
    } else {
        repeat_count_ = 1;
        // Later repeats count their steps from this start value, not from their own.
        repeat_base_ = start_value;
        last_duration_ = duration;
        last_parameter_ = parameter;
    }
    // end_value_by_type reads type_ and the repeat fields, so all of them are set before it runs.
    type_ = type;
    end_time_ = start_time + duration;
    if (type >= 0 && type <= highest_type)
        end_value_ = end_value_by_type();
}

double qvl_animvalue::value()
{
    const double clock = global_clock_real;
    if (type_ != 0)
        hold_where_the_clock_went_back(clock);
    if (clock >= end_time_) {
        type_ = 0;
        return end_value_;
    }
    // A zero duration has always ended above; a clock before the start time
    // counts as no progress.
    const double progress = duration_ != 0 ? (clock - start_time_) / duration_ : 0;
    return clamp_unit(running_value(progress));
}

void qvl_animvalue::hold_where_the_clock_went_back(double clock)
{
    // With start 4000, end 6000 and a clock going from 5000 to 3000, both times move back 2000 and
    // progress stays at 0.5.
    if (clock < seen_) {
        start_time_ -= seen_ - clock;
        end_time_ -= seen_ - clock;
    }
    seen_ = clock;
}

double qvl_animvalue::end_value_by_type() const
{
    switch (type_) {
    case 0:
        return start_value_;
    case 1:
        return target_;
    case 2:
        return 1 - target_;
    case 6:
        return clamp_unit(start_value_ + parameter_);
    case 7:
        return fraction(start_value_ + parameter_);
    case 8:
        // Base 0.2 and parameter 0.5 end the first start at 0.7 and the second at 1.2, which folds
        // back to 0.8.
        return triangle(repeat_base_ + repeat_count_ * parameter_);
    default: // 3, 4, 5, 9 and 10 end on the parameter
        return parameter_;
    }
}

double qvl_animvalue::running_value(double progress) const
{
    const double from = start_value_;
    const double span = parameter_ - start_value_;
    switch (type_) {
    case 1:
    case 2:
        return from;
    case 3:
        return from + span * progress;
    case 4:
        // Progress 0.25 with a gamma of 2 becomes 0.5 here and 0.0625 in type 5.
        return from + span * std::pow(progress, 1 / system_gamma());
    case 5:
        return from + span * std::pow(progress, system_gamma());
    case 6:
        return from + parameter_ * progress;
    case 7:
        return fraction(from + parameter_ * progress);
    case 8:
        return ping_pong(progress);
    case 9:
        return from + span * progress + 0.1 * noise();
    case 10:
        return noise();
    default: // idle or unknown
        return 0;
    }
}

double qvl_animvalue::ping_pong(double progress) const
{
    // One step fewer than in the end value, so that a repeat begins where the one before it ended.
    return triangle(repeat_base_ + (repeat_count_ - 1) * parameter_ + parameter_ * progress);
}

double qvl_animvalue::system_gamma()
{
    qvl_use<qvl_settings> settings;
    return settings->get(qvl_ranges::system_gamma);
}

// A uniform value in 0..1, as an integer of 0..INT_MAX divided by INT_MAX.
double qvl_animvalue::noise()
{
    // One generator, seeded at the first call, serves every instance.
    static std::minstd_rand generator{std::random_device{}()};
    std::uniform_int_distribution<int> draw(0, INT_MAX);
    return static_cast<double>(draw(generator)) / INT_MAX;
}
