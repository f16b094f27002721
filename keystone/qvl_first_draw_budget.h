#pragma once
// How many surfaces of the output's keystone pass are drawn for the first
// time in one pass. The graphics driver makes its drawing code for a
// surface when it is first drawn: 30 to 70 ms a surface under the software
// renderer of a busy machine, so that a layout of eight surfaces at their
// bounds, just loaded, held its first frame step for 0.3 to 0.4 s. Once a
// pass has taken budget_ns of the thread's processor time, surfaces not
// drawn before wait for a later pass; one is drawn in every pass, so that
// the layout comes in over a few frames. Surfaces drawn before are always
// drawn.
#include <cstdint>

class qvl_first_draw_budget {
public:
    static constexpr int64_t budget_ns = 50'000'000;

    // A pass begins.
    qvl_first_draw_budget();

    // Whether a surface is drawn in this pass.
    bool admits(bool drawn_before);

private:
    int64_t started_ns_;
    bool drew_first_ = false;
};
