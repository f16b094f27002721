/*
 * Swaps the canvas size globals for the target's size and puts the old ones back at the end, so
 * objects that overlap must end in reverse order.
 */
#include "tests/support/qvl_gui_space.h"

#include "core/qvl_globals.h"
#include "widgets/qvl_hitlist.h"
#include "widgets/qvl_widgetframe.h"

qvl_gui_space::qvl_gui_space(int width, int height)
    : target_(width, height), saved_width_(canvas_width), saved_height_(canvas_height)
{
    canvas_width = width;
    canvas_height = height;
}

qvl_gui_space::~qvl_gui_space()
{
    canvas_width = saved_width_;
    canvas_height = saved_height_;
}

void qvl_gui_space::draw_frame()
{
    // Keeps units square: a 1700 x 850 canvas is 17 units wide and 8.5 high, 100 pixels to a unit.
    const float units_high = units_wide * static_cast<float>(target_.height()) / static_cast<float>(target_.width());
    target_.bind();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    qvl_view_box(0, units_wide, 0, units_high);
    glEnable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    clear_hit_list();
    run_widget_frame();
    glFinish();
}
