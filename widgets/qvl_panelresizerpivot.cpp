/*
 * Adds to the plain pivot a report to the link target on drags, and a triangle as its look. The
 * panel reads the grip's translation when it is told, so the pivot has to move first.
 */
#include "widgets/qvl_panelresizerpivot.h"

#include "core/qvl_gldraw.h"

namespace {

const int grip_pixels = 12;

} // namespace

void qvl_panelresizerpivot::on_mouse(qvl_mouseevent& event)
{
    // Updates trans_x and trans_y, which the target reads during the call below.
    qvl_pivot::on_mouse(event);
    if (event.state != qvl_mouse::drag)
        return;
    if (const qvl_ptr<qvl_widget> target = get_link_target())
        target->on_linked_value({static_cast<float>(get_link_id()), get_value(), qvl_mouse::drag});
}

void qvl_panelresizerpivot::draw()
{
    gl_set_color(ui_palette[12]);
    draw_square(grip_pixels);
    glTranslatef(0, 0, qvl_depth_step);
    // Pushes the matrix; the glPopMatrix after the triangle belongs to it.
    enter_position_frame();
    gl_set_color(ui_palette[8]);
    glBegin(GL_POLYGON);
    // Lower left, upper right, lower right: the half of the box that fills the panel's corner.
    glVertex2f(box_.x1, box_.y1);
    glVertex2f(box_.x2, box_.y2);
    glVertex2f(box_.x2, box_.y1);
    glEnd();
    glPopMatrix();
    glTranslatef(0, 0, -qvl_depth_step);
}
