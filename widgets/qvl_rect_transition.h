#pragma once
// A box sliding between two boxes, one step per call: its owners keep one
// record each, step it every time they draw and start or reverse the slide
// by setting the direction.
#include "core/qvl_floatrect.h"

struct rect_transition {
    qvl_floatrect from;    // the box at position 0
    qvl_floatrect to;      // the box at position 1
    qvl_floatrect current; // the box of the last step
    float position = 0;
    // +1 towards to, -1 towards from, 0 standing still.
    float direction = 0;
    // Change of position per step.
    float speed = 0;
};

// Advances the position by speed x direction (leaving 0..1 stops the slide
// at the end it passed), then stores and returns the box at parameter t;
// callers pass the position as it was before the call.
qvl_floatrect animate_rect_step(rect_transition& transition, float t);
