#pragma once
// The main canvas's GUI space drawn offscreen: while the object lives the
// canvas size globals give its size, and each frame runs the widgets' GUI
// step into a target of that size with the frame step's projection and state.
#include "tests/support/qvl_gl_test.h"

#include <cstdint>

class qvl_gui_space {
public:
    // Whatever the canvas size, the GUI space is this many units wide; its
    // height follows the canvas's aspect ratio.
    static constexpr float units_wide = 17;

    // Needs a current GL context.
    qvl_gui_space(int width, int height);
    ~qvl_gui_space();
    qvl_gui_space(const qvl_gui_space&) = delete;
    qvl_gui_space& operator=(const qvl_gui_space&) = delete;

    // One GUI step on a black canvas, the hit list recorded anew, finished on
    // the GPU.
    void draw_frame();
    // Pixel (x, y) of the last frame, y counted from the bottom.
    qvl_rgba pixel(int x, int y) { return target_.pixel(x, y); }

private:
    qvl_offscreen_target target_;
    int64_t saved_width_;
    int64_t saved_height_;
};
