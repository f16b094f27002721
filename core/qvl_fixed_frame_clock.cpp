/*
 * Derives each recorded frame's clock from a frame count and a base clock, which a changed
 * framerate or a stop sets anew.
 */
#include "core/qvl_fixed_frame_clock.h"

#include "core/qvl_frame_pacer.h"

int64_t qvl_fixed_frame_clock::advance(int64_t clock, int framerate)
{
    framerate = usable_framerate(framerate);
    if (!running_ || framerate != framerate_) {
        running_ = true;
        framerate_ = framerate;
        base_clock_ = clock;
        frames_ = 0;
    }
    ++frames_;
    // At 60 frames a second the offsets run 16, 33, 50.
    return base_clock_ + static_cast<int64_t>(static_cast<double>(frames_) * 1000.0 / framerate_);
}
