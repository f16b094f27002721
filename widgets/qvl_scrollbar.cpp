/*
 * Turns pointer and wheel input into a scroll position and draws it as a round-ended trough with a
 * thumb or a marker line. set_page fixes the thumb's share of the trough, which both set_value and
 * the drawing use. A press stores the grab point, and a later drag sends the pointer's position
 * through the animation to set_value, which scales it about that point. The wheel bypasses that
 * mapping and acts on one scroll bar at a time.
 */
#include "widgets/qvl_scrollbar.h"

#include "core/qvl_animvalue.h"
#include "core/qvl_gldraw.h"
#include "core/qvl_globals.h"
#include "widgets/qvl_widgetregistry.h"

#include <GL/glu.h>

#include <algorithm>

namespace {

// Not an owner: moves and releases set it, and a press elsewhere or the destruction of any scroll
// bar clears it.
qvl_scrollbar* the_wheel_target = nullptr;

const float wheel_step = 0.1f;
const float min_thumb = 0.1f;
const float trough_pixels = 11;
const float hovered_thumb_shade = 0.4f;
const float thumb_shade = 0.7f;
const float marker_inset = 0.2f;
const int disc_slices = 20;

GLUquadric* quadric()
{
    static GLUquadric* shared = gluNewQuadric();
    return shared;
}

// A bar from a to b along the axis, c1 to c2 across it, with half discs of
// half its thickness at both ends.
void draw_capsule(bool horizontal, float a, float b, float c1, float c2)
{
    const float r = (c2 - c1) / 2;
    const float centre = c1 + r;
    if (horizontal)
        glRectf(a + r, c1, b - r, c2);
    else
        glRectf(c1, a + r, c2, b - r);
    // Angles run clockwise from +y: the start cap faces -x (or -y), the end
    // cap +x (or +y).
    const double start_cap = horizontal ? 180 : 90;
    const double end_cap = horizontal ? 0 : 270;
    for (const auto& [at, angle] : {std::pair{a + r, start_cap}, std::pair{b - r, end_cap}}) {
        glPushMatrix();
        if (horizontal)
            glTranslatef(at, centre, 0);
        else
            glTranslatef(centre, at, 0);
        gluPartialDisk(quadric(), 0, r, disc_slices, 1, angle, 180);
        glPopMatrix();
    }
}

qvl_color shaded(const qvl_color& c, float factor)
{
    return {c.r * factor, c.g * factor, c.b * factor, 1};
}

} // namespace

qvl_scrollbar::qvl_scrollbar() = default;

qvl_scrollbar::~qvl_scrollbar()
{
    the_wheel_target = nullptr;
}

qvl_scrollbar* qvl_scrollbar::wheel_target()
{
    return the_wheel_target;
}

void qvl_scrollbar::set_page(int visible_rows, int total_items)
{
    if (visible_rows <= 0 || total_items <= 0)
        return;
    visible = static_cast<float>(visible_rows);
    total = static_cast<float>(total_items);
    // 20 of 80 rows give 0.25; 1 of 100 gives 0.1 instead of 0.01, which keeps the thumb large
    // enough to grab.
    thumb = std::clamp(visible / total, min_thumb, 1.0f);
}

void qvl_scrollbar::set_value(float value)
{
    // The thumb can travel only 1 - thumb of the trough, so movement away from the grab point is
    // stretched to match. With thumb 0.25 and grab 0.5, a pointer at 0.65 gives 0.15 / 0.75 + 0.5
    // = 0.7. A full-length thumb would divide by 0 and skips this.
    if (thumb != 1)
        value = (value - grab) / (1 - thumb) + grab;
    qvl_slider::set_value(value);
}

// ---- Mouse ----

void qvl_scrollbar::on_mouse(qvl_mouseevent& event)
{
    // Calls the base widget directly, which leaves out the slider's expanding, route making and
    // double-click reset.
    qvl_widget::on_mouse(event);
    notify_link_target(get_value(), event.state);
    switch (event.state) {
    case qvl_mouse::press:
        grab = pointer_fraction(event);
        break;
    case qvl_mouse::release:
    case qvl_mouse::move:
        the_wheel_target = this;
        break;
    case qvl_mouse::press_elsewhere:
        if (the_wheel_target == this)
            the_wheel_target = nullptr;
        break;
    case qvl_mouse::drag:
        // The next update passes the end value through set_value.
        get_animation().start(1, global_clock_real, get_value(), pointer_fraction(event), 0, 0);
        break;
    default:
        break;
    }
}

void qvl_scrollbar::on_wheel(const wxMouseEvent& event)
{
    if (event.GetWheelRotation() == 0 || the_wheel_target != this)
        return;
    const float step = event.GetWheelRotation() > 0 ? wheel_step : -wheel_step;
    // The override of set_value would apply the grab mapping to this step, so the base version is
    // called and the link message sent separately.
    qvl_widget::set_value(get_value() + step);
    notify_link_target(0, qvl_link_programmatic);
}

// ---- Drawing ----

void qvl_scrollbar::draw()
{
    const qvl_color s = current_gl_color();
    glTranslatef(0, 0, qvl_depth_step);
    gl_set_color(ui_palette[12]);
    qvl_widget::draw();
    const qvl_ptr<qvl_widget>& captured = qvl_widgetregistry::instance()->captured();
    const bool lit = is_mouse_inside() || captured.get() == this;
    gl_set_color(s);
    draw_trough_and_thumb(s, shaded(s, lit ? hovered_thumb_shade : thumb_shade));
    // Takes back one step from above and two from draw_trough_and_thumb, which makes both before
    // either way out.
    glTranslatef(0, 0, -3 * qvl_depth_step);
}

void qvl_scrollbar::draw_trough_and_thumb(const qvl_color& trough_colour, const qvl_color& thumb_colour)
{
    const bool along_x = box_.x2 - box_.x1 > box_.y2 - box_.y1;
    GLdouble m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    // Dividing by the matrix's x or y scale turns a pixel into widget units: a canvas 1700 wide
    // and a scale of 0.5 give 0.01 / 0.5 = 0.02.
    const double unit_pixel = 17.0 / static_cast<double>(canvas_width);
    // One pixel in the widget's units across and along the bar.
    const float across = static_cast<float>(unit_pixel / (along_x ? m[5] : m[0]));
    const float along = static_cast<float>(unit_pixel / (along_x ? m[0] : m[5]));
    const float a1 = along_x ? box_.x1 : box_.y1;
    const float a2 = along_x ? box_.x2 : box_.y2;
    const float c1 = along_x ? box_.y1 : box_.x1;
    const float c2 = along_x ? box_.y2 : box_.x2;
    const float grow = (trough_pixels * across - (c2 - c1)) / 2;
    const float t1 = c1 - grow;
    const float t2 = c2 + grow;
    const float thickness = t2 - t1;
    const float length = a2 - a1;
    const float value = static_cast<float>(raw_value());

    glTranslatef(0, 0, qvl_depth_step);
    gl_set_color(trough_colour);
    draw_capsule(along_x, a1, a2, t1, t2);
    glTranslatef(0, 0, qvl_depth_step);
    // Without a page there is no thumb length to show, so a line marks the value, kept half a
    // thickness from each end, clear of the round caps.
    if (visible == 0) {
        const float at = a1 + thickness / 2 + (length - thickness) * value;
        const float inset = marker_inset * (c2 - c1);
        glEnable(GL_LINE_SMOOTH);
        glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
        gl_set_color(ui_palette[8]);
        glBegin(GL_LINES);
        if (along_x) {
            glVertex2f(at, c1 + inset);
            glVertex2f(at, c2 - inset);
        } else {
            glVertex2f(c1 + inset, at);
            glVertex2f(c2 - inset, at);
        }
        glEnd();
        glDisable(GL_LINE_SMOOTH);
        return;
    }
    // At length 1, thumb 0.25 and value 1 the thumb runs from 0.75 to 1, less one pixel at each
    // end so that the trough shows round it.
    const float start = a1 + value * (length - thumb * length) + along;
    const float end = start + thumb * length - 2 * along;
    gl_set_color(thumb_colour);
    draw_capsule(along_x, start, end, t1 + across, t2 - across);
}
