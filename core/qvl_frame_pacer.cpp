/*
 * Turns a framerate into whole timer intervals, with two running sums kept between calls: carry_
 * for lost fractions and balance_ for measured lag.
 */
#include "core/qvl_frame_pacer.h"

#include <algorithm>
#include <cmath>

int usable_framerate(int framerate)
{
    return framerate > 0 ? framerate : 1;
}

int qvl_frame_pacer::next_interval(int framerate, double last_frame_interval)
{
    double nominal = static_cast<double>(1000.0f / static_cast<float>(usable_framerate(framerate)));
    // At 60 frames a second the first call carries 0.67 and gives 16, the second reaches 1.33 and
    // gives 17.
    carry_ += std::fmod(nominal, 1.0);
    if (carry_ >= 1.0) {
        carry_ -= 1.0;
        nominal += 1.0;
    }
    double interval = std::floor(nominal);
    if (last_frame_interval > 0) {
        balance_ += interval - last_frame_interval;
        const double wanted = balance_ + interval;
        // At 40 frames a second and 30 ms measured, balance_ is -5 and wanted 20; the limit of
        // 22.5 gives 22. The rest stays in balance_ for later calls.
        if (wanted > 1.1 * nominal)
            interval = 1.1 * nominal;
        else
            interval = 0.9 * nominal > wanted ? 0.9 * nominal : wanted;
    }
    // A timer interval of 0 would fire without pause.
    return std::max(1, static_cast<int>(interval));
}
