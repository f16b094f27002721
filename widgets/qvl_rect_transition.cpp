/*
 * Moves a transition by one step and blends each box edge linearly between its two ends, using the
 * caller's t.
 */
#include "widgets/qvl_rect_transition.h"

namespace {

float between(float from, float to, float t)
{
    return from * (1 - t) + to * t;
}

} // namespace

qvl_floatrect animate_rect_step(rect_transition& transition, float t)
{
    transition.position += transition.speed * transition.direction;
    // Reaching exactly 1 does not stop the slide yet; 0.75 plus 0.5 does and leaves 1.
    if (transition.position > 1 || transition.position < 0) {
        transition.direction = 0;
        transition.position = transition.position > 1 ? 1 : 0;
    }
    const qvl_floatrect& a = transition.from;
    const qvl_floatrect& b = transition.to;
    transition.current = {between(a.x1, b.x1, t), between(a.y1, b.y1, t), between(a.x2, b.x2, t),
                          between(a.y2, b.y2, t)};
    return transition.current;
}
