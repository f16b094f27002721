#pragma once
// Where a clip stands in its medium: the position of the last step, the mode
// it was taken in, the speed to return to after a stop and the time that
// step saw. The clip steps it once per frame.
#include "widgets/qvl_ptr.h"

#include <wx/string.h>

#include <cstdint>
#include <vector>

class qvl_clip;

struct qvl_clip_playstate {
    // The mode of a play state that has not stepped yet (also the upper stop).
    static constexpr int32_t not_stepped = 6;

    // The mode names by index: stop, loop, oneshot, bounce, jitter, random, stop.
    static const std::vector<wxString>& mode_names();

    qvl_ptr<qvl_clip> clip;
    // Fraction 0..1 of the medium.
    double position = 0;
    int32_t mode = not_stepped;
    float remembered_speed = 0;
    int64_t elapsed = 0;
    float current_frame = 0;
    float remembered_mode = 0;
};
