/*
 * Immediate-mode drawing helpers that share one remembered colour, because reading the colour back
 * from OpenGL is avoided. Widgets set it through gl_set_color, and routines that need another
 * colour for a moment read it first and set it again. The quad routines take their corners from
 * quad_corners, and draw_texture_fitted works out a size and leaves the drawing to
 * draw_textured_rect. All of them need a current context and must be called outside glBegin and
 * glEnd.
 */
#include "core/qvl_gldraw.h"

#include "core/qvl_floatrect.h"
#include "core/qvl_globals.h"
#include "core/qvl_log.h"
#include "core/qvl_shell.h"

#include <algorithm>
#include <cmath>

namespace {

// A copy of the colour last given to gl_set_color; a direct glColor4f call does not update it.
qvl_color remembered_color;

// A corner of a textured quad: position and texture coordinates.
struct quad_corner {
    float x, y, s, t;
};

// The corners in drawing order, (x1, y1) (x1, y2) (x2, y2) (x2, y1), with
// the texture coordinates (0, 0) (0, v) (u, v) (u, 0).
std::array<quad_corner, 4> quad_corners(float x1, float y1, float x2, float y2, float u, float v)
{
    return {{{x1, y1, 0, 0}, {x1, y2, 0, v}, {x2, y2, u, v}, {x2, y1, u, 0}}};
}


void draw_point(float size)
{
    glPointSize(size);
    glBegin(GL_POINTS);
    glVertex2f(0, 0);
    glEnd();
}

// GLU measures the angle clockwise from the positive y axis, so a start of 0 fills the quarter up
// and to the right, and 180 the one down and to the left.
void draw_quarter_disk(GLUquadric* quadric, float x, float y, float radius, double start_angle)
{
    glPushMatrix();
    glTranslatef(x, y, 0);
    gluPartialDisk(quadric, 0, radius, 10, 1, start_angle, 90);
    glPopMatrix();
}

} // namespace

void gl_set_color(const qvl_color& color)
{
    glColor4f(color.r, color.g, color.b, color.a);
    remembered_color = color;
}

qvl_color current_gl_color()
{
    return remembered_color;
}

qvl_color pulsing_color(const qvl_color& color)
{
    // Clock 0 gives -0.15, 250 gives -0.075 and 999 almost +0.15, then it jumps back. Alpha is
    // left alone.
    const float offset = static_cast<float>((global_clock % 1000 - 500) * 0.001 * 0.3);
    return {color.r + offset, color.g + offset, color.b + offset, color.a};
}

void gl_color_pulsing(const qvl_color& color)
{
    const qvl_color pulsing = pulsing_color(color);
    // Bypasses gl_set_color so that the remembered colour survives the highlight.
    glColor4f(pulsing.r, pulsing.g, pulsing.b, pulsing.a);
}

void draw_multitex_quad(unsigned units, float u, float v, float lo, float hi)
{
    glBegin(GL_QUADS);
    for (const quad_corner& corner : quad_corners(lo, lo, hi, hi, u, v)) {
        // glVertex2f emits the vertex with the coordinates current at that moment, so each unit's
        // coordinates have to be set before it.
        for (unsigned unit = 0; unit < units; ++unit)
            glMultiTexCoord2f(GL_TEXTURE0 + unit, corner.s, corner.t);
        glVertex2f(corner.x, corner.y);
    }
    glEnd();
}

void draw_textured_rect(GLuint texture, float x1, float y1, float x2, float y2, float u, float v)
{
    const std::array<quad_corner, 4> corners = quad_corners(x1, y1, x2, y2, u, v);
    glTranslatef(0, 0, 0.01f);
    // Under OpenGL's default texture environment the texture is multiplied by the current colour;
    // white leaves it unchanged.
    gl_set_color(ui_palette[11]);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBegin(GL_POLYGON);
    for (const quad_corner& corner : corners) {
        glTexCoord2f(corner.s, corner.t);
        glVertex2f(corner.x, corner.y);
    }
    glEnd();
    // Off before the outline, which would otherwise be textured as well.
    glDisable(GL_TEXTURE_2D);
    glTranslatef(0, 0, 0.01f);
    gl_set_color(ui_palette[6]);
    glBegin(GL_LINE_LOOP);
    for (const quad_corner& corner : corners)
        glVertex2f(corner.x, corner.y);
    glEnd();
    // Takes back the two steps of 0.01, so the caller's matrix ends at its old depth without a
    // push.
    glTranslatef(0, 0, -0.02f);
}

void draw_texture_fitted(GLuint texture, const qvl_floatrect& box, float margin, float u, float v)
{
    int width = 0;
    int height = 0;
    current_render_size(width, height);
    const float box_width = box.x2 - box.x1;
    const float box_height = box.y2 - box.y1;
    // Height over width, so 1920 x 1080 gives 0.5625.
    const float aspect = static_cast<float>(height) / static_cast<float>(width);
    const bool landscape = height < width;
    float picture_width = landscape ? box_width : box_height / aspect;
    float picture_height = landscape ? aspect * box_width : box_height;
    // A margin larger than the box leaves 0 rather than a negative height, and the picture shrinks
    // to nothing.
    const float available = std::max(box_height - margin, 0.0f);
    if (picture_height > available) {
        // Both sides shrink by the same factor to keep the aspect ratio. A 160 x 100 box with
        // margin 20 first gives 160 x 90 for a 1920 x 1080 output; 80 are available, so it becomes
        // about 142 x 80.
        const float scale = available / picture_height;
        picture_width *= scale;
        picture_height *= scale;
    }
    glPushMatrix();
    // Moves the origin to the centre of the area above the margin, so the picture can be given as
    // plus and minus half its size.
    glTranslatef(box.x1 + box_width / 2, box.y1 + margin + available / 2, 0);
    draw_textured_rect(texture, -picture_width / 2, -picture_height / 2, picture_width / 2,
                       picture_height / 2, u, v);
    glPopMatrix();
}

void draw_marker_circle(int segments, float radius)
{
    // Read before the black centre is drawn, since gl_set_color overwrites the remembered colour.
    const qvl_color before = current_gl_color();
    glEnable(GL_POINT_SMOOTH);
    draw_point(5);
    gl_set_color(ui_palette[10]);
    draw_point(3);
    gl_set_color(before);
    glLineWidth(3);
    glBegin(GL_LINE_LOOP);
    for (int i = 0; i < segments; ++i) {
        // Sine for x and cosine for y start the ring at the top and run clockwise; GL_LINE_LOOP
        // closes it, so the first point is not repeated.
        const double angle = 2 * M_PI * i / segments;
        glVertex2f(static_cast<float>(radius * std::sin(angle)),
                   static_cast<float>(radius * std::cos(angle)));
    }
    glEnd();
    glLineWidth(1);
    glDisable(GL_POINT_SMOOTH);
    glHint(GL_POINT_SMOOTH_HINT, GL_FASTEST);
    glPointSize(15);
}

void draw_rounded_rect(GLUquadric* quadric, float x1, float y1, float x2, float y2, float radius)
{
    if (!quadric) {
        QVL_ERROR("draw_rounded_rect: no quadric to draw the corners with");
        return;
    }
    glPushMatrix();
    // The two rectangles form a cross, one wider by radius on each side and one taller; the four
    // squares left empty at the corners are filled by the quarter disks.
    glRectf(x1 - radius, y1, x2 + radius, y2);
    glRectf(x1, y1 - radius, x2, y2 + radius);
    glTranslatef(0, 0, 0.01f);
    draw_quarter_disk(quadric, x1, y1, radius, 180);
    draw_quarter_disk(quadric, x1, y2, radius, 270);
    draw_quarter_disk(quadric, x2, y2, radius, 0);
    draw_quarter_disk(quadric, x2, y1, radius, 90);
    glPopMatrix();
}

qvl_floatrect window_rect_of(const qvl_floatrect& box)
{
    GLdouble modelview[16];
    GLdouble projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLdouble x1 = 0, y1 = 0, x2 = 0, y2 = 0, depth = 0;
    // Only two opposite corners are projected, at depth 0. Under a rotation the result is
    // therefore not the bounding box of the drawn shape.
    gluProject(box.x1, box.y1, 0, modelview, projection, viewport, &x1, &y1, &depth);
    gluProject(box.x2, box.y2, 0, modelview, projection, viewport, &x2, &y2, &depth);
    return {static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2)};
}
