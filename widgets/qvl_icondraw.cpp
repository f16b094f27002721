#include "widgets/qvl_icondraw.h"

#include "widgets/qvl_gltext.h"

namespace {

const float icon_depth = 0.01f;
const double bar_bottom = 0.2;
const double bar_top = 0.8;
// An icon stands out from its face by at least this contrast ratio.
const double least_icon_contrast = 3.0;

void vertex(const qvl_floatrect& box, double x, double y)
{
    glVertex2d(box.x1 + x * (box.x2 - box.x1), box.y1 + y * (box.y2 - box.y1));
}

void draw_icon_vertices(GLenum mode, const qvl_floatrect& box, std::initializer_list<wxRealPoint> points)
{
    glBegin(mode);
    for (const wxRealPoint& point : points)
        vertex(box, point.x, point.y);
    glEnd();
}

// A near-white or near-black icon that does not stand out from the face just
// drawn (its colour is still the current one) by the least contrast takes
// the other of the two: a dark icon on a mid-grey face was hard to see.
// Other colours stay as asked.
qvl_color standing_out(const qvl_color& wanted)
{
    if (wanted != icon_white && wanted != icon_black)
        return wanted;
    const qvl_color face = current_gl_color();
    if (qvl_contrast(wanted, face) >= least_icon_contrast)
        return wanted;
    const qvl_color other = wanted == icon_white ? icon_black : icon_white;
    return qvl_contrast(other, face) > qvl_contrast(wanted, face) ? other : wanted;
}

} // namespace

void draw_icon(const qvl_color& color, const qvl_floatrect& box, const std::function<void()>& icon)
{
    const qvl_color shown = standing_out(color);
    glTranslatef(0, 0, icon_depth);
    gl_set_color(shown);
    qvl_use<qvl_gltext>()->record_icon(box, shown);
    icon();
    glTranslatef(0, 0, -icon_depth);
}

void draw_icon_lines(const qvl_floatrect& box, std::initializer_list<wxRealPoint> ends)
{
    draw_icon_vertices(GL_LINES, box, ends);
}

void draw_icon_triangles(const qvl_floatrect& box, std::initializer_list<wxRealPoint> corners)
{
    glEnable(GL_POLYGON_SMOOTH);
    draw_icon_vertices(GL_TRIANGLES, box, corners);
    glDisable(GL_POLYGON_SMOOTH);
}

void draw_icon_bar(const qvl_floatrect& box, float x1, float x2)
{
    draw_icon_vertices(GL_QUADS, box, {{x1, bar_bottom}, {x2, bar_bottom}, {x2, bar_top}, {x1, bar_top}});
}
