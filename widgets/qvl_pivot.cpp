/*
 * Handles a point that is dragged over its owner's content, alone or with a selected group, and
 * drawn at a fixed pixel size. A press stores start positions, and drags set the position to start
 * plus the whole distance since then, so rounding does not add up. Pivots that are not single
 * share one static drag set, which a press changes and a drag moves as a whole. Drags need the
 * pixel factors that draw_at measures, so a pivot has to be drawn before it is dragged. Positions
 * also go out through two forwarder children and come back from them.
 */
#include "widgets/qvl_pivot.h"

#include "core/qvl_gldraw.h"
#include "core/qvl_utils.h"
#include "widgets/qvl_xml_attributes.h"

#include <GL/glew.h>
#include <tinyxml.h>
#include <wx/utils.h>

#include <algorithm>

namespace {

// Drags this close to the canvas's edges are ignored.
const int edge_margin_pixels = 10;
const GLushort crosshair_stipple = 61680; // four pixels drawn, four skipped
const float crosshair_reach = 1000;

bool between(int v, int a, int b)
{
    return v >= std::min(a, b) && v <= std::max(a, b);
}

float clamped_to_unit(float v)
{
    return v > 1 ? 1 : v < 0 ? 0 : v;
}

// Turns a texture target off for the scope and back on when it was on.
class texture_off {
public:
    // Reads the old setting before turning the target off; was_on_ would otherwise always be
    // false.
    explicit texture_off(GLenum target) : target_(target), was_on_(glIsEnabled(target))
    {
        glDisable(target);
    }
    ~texture_off()
    {
        if (was_on_)
            glEnable(target_);
    }

private:
    GLenum target_;
    GLboolean was_on_;
};

} // namespace

std::set<qvl_pivot*>& qvl_pivot::drag_set()
{
    // Holds plain pointers without owning them; it stays valid because the destructor takes the
    // pivot out.
    static std::set<qvl_pivot*> pivots;
    return pivots;
}

qvl_pivot::qvl_pivot(bool single) : single(single)
{
    add_child("xposition", qvl_ptr<qvl_widget>(&xposition));
    add_child("yposition", qvl_ptr<qvl_widget>(&yposition));
    const qvl_ptr<qvl_pivot> self(this);
    // Values that arrive at the two children come back through these setters.
    xposition.set_target(self, &qvl_pivot::set_x_from_forwarder);
    yposition.set_target(self, &qvl_pivot::set_y_from_forwarder);
}

qvl_pivot::~qvl_pivot()
{
    drag_set().erase(this);
}

// ---- Position ----

void qvl_pivot::set_translation(float x, float y)
{
    trans_x = x;
    trans_y = y;
    // The place given here becomes the zero point for forwarded values, which set_position leaves
    // as it is.
    forward_offset_x = x;
    forward_offset_y = y;
}

void qvl_pivot::set_position(double x, double y)
{
    trans_x = static_cast<float>(x);
    trans_y = static_cast<float>(y);
}

wxRealPoint qvl_pivot::get_position() const
{
    return {trans_x, trans_y};
}

void qvl_pivot::set_x_from_forwarder(float value)
{
    // The reverse of publish_position: with an offset of 0.2 a position of 0.5 goes out as 0.7,
    // and a received 0.7 gives 0.5 again.
    trans_x = static_cast<float>(value - forward_offset_x);
}

void qvl_pivot::set_y_from_forwarder(float value)
{
    trans_y = static_cast<float>(value - forward_offset_y);
}

void qvl_pivot::publish_position()
{
    if (const qvl_ptr<qvl_widget> target = get_link_target())
        target->on_linked_value({static_cast<float>(get_link_id()), get_value(), qvl_link_pivot_published});
    // The qualified call stores the value without running an override in the forwarder's own
    // class.
    xposition.qvl_widget::set_value(static_cast<float>(trans_x + forward_offset_x));
    yposition.qvl_widget::set_value(static_cast<float>(trans_y + forward_offset_y));
}

void qvl_pivot::move_from_start(float dx, float dy)
{
    trans_x = start_x + dx;
    trans_y = start_y + dy;
    // Pivots are limited one by one, but from their own start. With starts of 0.2 and 0.9 a move
    // of 0.3 gives 0.5 and 1; dragging back to 0 restores 0.2 and 0.9, so the group keeps its
    // shape.
    if (clamp_to_unit) {
        trans_x = clamped_to_unit(trans_x);
        trans_y = clamped_to_unit(trans_y);
    }
}

void qvl_pivot::move_drag_set(float dx, float dy)
{
    for (qvl_pivot* pivot : drag_set())
        pivot->move_from_start(dx, dy);
}

void qvl_pivot::store_drag_set_start()
{
    for (qvl_pivot* pivot : drag_set()) {
        pivot->start_x = pivot->trans_x;
        pivot->start_y = pivot->trans_y;
    }
}

// ---- Mouse and history ----

void qvl_pivot::on_mouse(qvl_mouseevent& event)
{
    qvl_button::on_mouse(event);
    if (event.state == qvl_mouse::press) {
        press_x = static_cast<float>(event.x);
        press_y = static_cast<float>(event.y);
        if (single) {
            start_x = trans_x;
            start_y = trans_y;
            return;
        }
        // A press without shift on a pivot outside the group starts a new group. A press on a
        // member keeps it, so the whole group can be dragged by any of its pivots.
        if (!wxGetKeyState(WXK_SHIFT) && drag_set().count(this) == 0)
            drag_set().clear();
        drag_set().insert(this);
        // Stores the start of the whole group, not just this pivot, since the drags move all of
        // them.
        store_drag_set_start();
    } else if (event.state == qvl_mouse::drag) {
        // Near or beyond the border the pivot stays at its last place. On a canvas 800 pixels
        // wide, x counts from 10 to 790.
        if (!between(event.x, edge_margin_pixels, event.canvas_width - edge_margin_pixels) ||
            !between(event.y, edge_margin_pixels, event.canvas_height - edge_margin_pixels))
            return;
        // Pixels per box unit at the drawn, fixed size. The pixel factor then leads from box units
        // to units of the surrounding frame: with 12 pixels per box unit and 600 per frame unit
        // the factor is 0.02, and 60 pixels give 60 / 12 * 0.02 = 0.1.
        const float pixels_per_unit_x = (event.x2 - event.x1) / (box_.x2 - box_.x1);
        const float pixels_per_unit_y = (event.y2 - event.y1) / (box_.y2 - box_.y1);
        const double dx = (static_cast<float>(event.x) - press_x) / static_cast<double>(pixels_per_unit_x) *
                          pixel_factor_x;
        const double dy = (static_cast<float>(event.y) - press_y) / static_cast<double>(pixels_per_unit_y) *
                          pixel_factor_y;
        if (single) {
            trans_x = static_cast<float>(start_x + dx);
            trans_y = static_cast<float>(start_y + dy);
        } else {
            move_drag_set(static_cast<float>(dx), static_cast<float>(dy));
        }
    }
}

void qvl_pivot::on_press()
{
    // Records the place before the first drag; releases record only where a drag ended, so undo
    // would have no start to return to.
    if (history_size() == 0)
        push_state(qvl_ptr<qvl_widget>(this));
}

void qvl_pivot::on_release()
{
    push_state(qvl_ptr<qvl_widget>(this));
}

void qvl_pivot::undo()
{
    step_back();
    // Reports the step like a release, so the target takes over the restored position.
    if (const qvl_ptr<qvl_widget> target = get_link_target())
        target->on_linked_value({static_cast<float>(get_link_id()), 0, qvl_mouse::release});
}

void qvl_pivot::redo()
{
    step_forward();
}

// ---- Drawing ----

void qvl_pivot::enter_position_frame() const
{
    // Leaves the matrix pushed: the caller must call glPopMatrix.
    glPushMatrix();
    glTranslatef(trans_x, trans_y, trans_z);
    glScalef(scale, scale, 1);
}

void qvl_pivot::draw_at(int a, int b)
{
    enter_position_frame();
    // Group members get a colour of their own; a single pivot keeps the colour the caller set.
    if (!single)
        gl_set_color(drag_set().count(this) ? ui_palette[9] : ui_palette[3]);
    GLfloat before[16];
    GLfloat after[16];
    // Elements 0 and 5 of the column-major matrix are the x and y scales, so the quotients below
    // give the fixed-size scaling alone. This holds while the frame is not rotated.
    glGetFloatv(GL_MODELVIEW_MATRIX, before);
    scale_to_pixels(static_cast<float>(a), static_cast<float>(b));
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    pixel_factor_x = after[0] / before[0];
    pixel_factor_y = after[5] / before[5];
    {
        // A texture target left on would texture the plain shape; both come back at the end of
        // this block.
        const texture_off plain(GL_TEXTURE_2D);
        const texture_off rectangle(GL_TEXTURE_RECTANGLE);
        qvl_widget::draw();
    }
    if ((show_hline || show_vline) && is_mouse_inside())
        draw_crosshairs();
    glPopMatrix();
}

void qvl_pivot::draw_crosshairs()
{
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_LINE_STIPPLE);
    gl_set_color(ui_palette[8]);
    glLineStipple(1, crosshair_stipple);
    const float cx = box_.x1 + 0.5f * (box_.x2 - box_.x1);
    const float cy = box_.y1 + 0.5f * (box_.y2 - box_.y1);
    if (show_vline) {
        glBegin(GL_LINE_STRIP);
        glVertex2f(cx, -crosshair_reach);
        glVertex2f(cx, crosshair_reach);
        glEnd();
    }
    if (show_hline) {
        glBegin(GL_LINE_STRIP);
        glVertex2f(-crosshair_reach, cy);
        glVertex2f(crosshair_reach, cy);
        glEnd();
    }
    glDisable(GL_LINE_STIPPLE);
    glDisable(GL_LINE_SMOOTH);
}

void qvl_pivot::draw_outline_at(int a, int b)
{
    enter_position_frame();
    scale_to_pixels(static_cast<float>(a), static_cast<float>(b));
    {
        const texture_off plain(GL_TEXTURE_2D);
        const texture_off rectangle(GL_TEXTURE_RECTANGLE);
        qvl_widget::draw_outline();
    }
    glPopMatrix();
}

// ---- XML ----

void qvl_pivot::save_xml(TiXmlElement& parent)
{
    TiXmlElement& element = append_xml_element(parent, "Pivot");
    element.SetAttribute("scale", format_xml_double(scale));
    element.SetAttribute("transX", format_xml_double(trans_x));
    element.SetAttribute("transY", format_xml_double(trans_y));
    element.SetAttribute("transZ", format_xml_double(trans_z));
    // Written inside the Pivot element, where load_xml looks for the Button child.
    qvl_button::save_xml(element);
}

void qvl_pivot::load_xml(const TiXmlElement* element, int64_t load_offset)
{
    // Without an element the pivot keeps its present position and scale.
    if (!element)
        return;
    read_float_attribute(*element, "scale", scale);
    // Only the translation is read; the forwarding offsets keep their values.
    read_float_attribute(*element, "transX", trans_x);
    read_float_attribute(*element, "transY", trans_y);
    read_float_attribute(*element, "transZ", trans_z);
    if (const TiXmlElement* button = element->FirstChildElement("Button"))
        qvl_button::load_xml(button, load_offset);
}
