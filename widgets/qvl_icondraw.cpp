#include "widgets/qvl_icondraw.h"

namespace {

const float icon_depth = 0.01f;
const double bar_bottom = 0.2;
const double bar_top = 0.8;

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

} // namespace

void draw_icon(const qvl_color& color, const std::function<void()>& icon)
{
    glTranslatef(0, 0, icon_depth);
    gl_set_color(color);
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
