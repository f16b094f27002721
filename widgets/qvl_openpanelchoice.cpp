/*
 * Draws a choice as a filled and outlined triangle on a plate, picking one of two shapes by the
 * stored value. The triangles are kept as fractions of the box and scaled to its width and height
 * when drawn.
 */
#include "widgets/qvl_openpanelchoice.h"

#include "core/qvl_gldraw.h"

#include <array>

namespace {


using triangle = std::array<float, 6>; // x, y of three corners in fractions of w, h

const triangle open_marker{0.1f, 0.8f, 0.9f, 0.8f, 0.5f, 0.2f};
const triangle closed_marker{0.2f, 0.9f, 0.8f, 0.5f, 0.2f, 0.1f};

// Leaves out the box's lower left corner, so the marker only lies on the box when that is the
// origin. A box of 2 by 1 puts the open marker's corners at (0.2, 0.8), (1.8, 0.8) and (1, 0.2).
// Must run between glBegin and glEnd.
void marker_vertices(const triangle& t, float w, float h)
{
    for (size_t i = 0; i < t.size(); i += 2)
        glVertex2f(t[i] * w, t[i + 1] * h);
}

} // namespace

void qvl_openpanelchoice::draw()
{
    qvl_widget::draw();
    glTranslatef(0, 0, qvl_depth_step);
    glRectf(box_.x1, box_.y1, box_.x2, box_.y2);
    glTranslatef(0, 0, qvl_depth_step);
    draw_outline();
    glTranslatef(0, 0, qvl_depth_step);
    const float w = box_.x2 - box_.x1;
    const float h = box_.y2 - box_.y1;
    const triangle& marker = get_value() > 0.5f ? open_marker : closed_marker;
    gl_set_color(ui_palette[5]);
    glBegin(GL_POLYGON);
    marker_vertices(marker, w, h);
    glEnd();
    glTranslatef(0, 0, qvl_depth_step);
    gl_set_color(ui_palette[7]);
    glEnable(GL_LINE_SMOOTH);
    glBegin(GL_LINE_LOOP);
    marker_vertices(marker, w, h);
    glEnd();
    glDisable(GL_LINE_SMOOTH);
    // Takes back the four steps above in one go; another layer needs this factor changed, or later
    // drawing drifts in depth.
    glTranslatef(0, 0, -4 * qvl_depth_step);
}
