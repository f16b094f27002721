/*
 * Holds a value as a raw fraction, shows it as an orange fill and reports changes to a linked
 * widget. on_mouse turns the pointer into a fraction and set_value stores and announces it, while
 * get_value maps the stored fraction onto loval to hival. The box has a normal and an enlarged
 * form, and presses and drags change the value only while the current box equals the enlarged one.
 * A release can enlarge this slider, route it to another one or bind it to a map facet.
 */
#include "widgets/qvl_slider.h"

#include "core/qvl_gldraw.h"
#include "core/qvl_palette.h"
#include "core/qvl_utils.h"
#include "widgets/qvl_gltext.h"
#include "widgets/qvl_widgetregistry.h"
#include "widgets/qvl_xml_attributes.h"

#include <tinyxml.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>

namespace {

const float expanded_lightening = 0.2f;
const float outline_lightening = 0.1f;
const qvl_color fill_orange{1, 0.6314f, 0, 1};
const unsigned value_font_size = 11;
// The value's plate reaches this many pixels past its text on either side.
const float value_plate_margin = 3;

bool same_box(const qvl_floatrect& a, const qvl_floatrect& b)
{
    // Exact comparison works because expand copies enlarged_box into box_ unchanged.
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}

qvl_color lighter(const qvl_color& c, float amount)
{
    return {c.r + amount, c.g + amount, c.b + amount, c.a};
}

} // namespace

qvl_slider::qvl_slider()
{
    qvl_widget::set_value(0.5f);
}

// ---- Layout ----

void qvl_slider::set_x2(float x2)
{
    // All three boxes change together; otherwise expand or collapse would bring back the old edge.
    box_.x2 = enlarged_box.x2 = normal_box.x2 = x2;
}

void qvl_slider::set_y2(float y2)
{
    box_.y2 = enlarged_box.y2 = normal_box.y2 = y2;
}

void qvl_slider::set_bbox(float x1, float y1, float x2, float y2)
{
    // With all three equal, is_expanded is true at once, so the slider takes presses without being
    // enlarged first.
    box_ = enlarged_box = normal_box = {x1, y1, x2, y2};
}

bool qvl_slider::is_expanded() const
{
    return same_box(box_, enlarged_box);
}

void qvl_slider::expand()
{
    qvl_widget::arm_idle_timer();
    // A second call must not store the enlarged box as the normal one, or collapse could not
    // shrink the slider again.
    if (!same_box(box_, enlarged_box))
        normal_box = box_;
    box_ = enlarged_box;
}

void qvl_slider::collapse()
{
    if (normal_box.x2 - normal_box.x1 > 0 && normal_box.y2 - normal_box.y1 > 0)
        box_ = normal_box;
}

// ---- Value ----

void qvl_slider::set_output_range(float low, float high)
{
    loval = low;
    hival = high;
}

float qvl_slider::get_value() const
{
    // A range of 10 to 20 and a raw value of 0.25 give 12.5. set_value takes the 0.25, so the two
    // use the same scale only for the range 0 to 1.
    return loval + (hival - loval) * static_cast<float>(raw_value());
}

void qvl_slider::set_value(float value)
{
    qvl_widget::set_value(value);
    notify_link_target(0, qvl_link_programmatic);
}

void qvl_slider::notify_link_target(float value, int state)
{
    if (const qvl_ptr<qvl_widget> target = get_link_target())
        target->on_linked_value({static_cast<float>(get_link_id()), value, static_cast<float>(state)});
}

// ---- Mouse ----

float qvl_slider::pointer_fraction(const qvl_mouseevent& event)
{
    const float width = event.x2 - event.x1;
    const float height = event.y2 - event.y1;
    const float c = width > height ? (static_cast<float>(event.x) - event.x1) / width
                                   : (static_cast<float>(event.y) - event.y1) / height;
    // A pointer 50 pixels into a width of 300 gives 0.1666, cut down to 0.166; beyond the box the
    // clamp gives 0 or 1.
    return static_cast<float>(std::floor(std::clamp(c, 0.0f, 1.0f) * 1000) / 1000);
}

void qvl_slider::on_mouse(qvl_mouseevent& event)
{
    qvl_widget::on_mouse(event);
    // Sent before the event is handled, so it carries the earlier value; a press or drag that sets
    // a value sends a second message with the programmatic state.
    notify_link_target(get_value(), event.state);
    switch (event.state) {
    case qvl_mouse::press:
    case qvl_mouse::drag:
        if (is_expanded())
            set_value(pointer_fraction(event));
        break;
    case qvl_mouse::release: {
        const qvl_ptr<qvl_widget> hover = qvl_widgetregistry::instance()->hover();
        if (!hover || hover.get() == this) {
            expand();
        } else if (hover->get_type() == qvl_kind_slider || hover->get_type() == qvl_kind_scrollbar) {
            if (wxGetKeyState(WXK_SHIFT))
                add_route_to(hover);
        } else if (hover->get_type() == qvl_kind_mapfacet) {
            hover->bind_dropped_widget(qvl_ptr<qvl_widget>(this));
        }
        break;
    }
    case qvl_mouse::double_click:
        reset_to_default();
        break;
    case qvl_mouse::press_elsewhere:
        collapse();
        break;
    default:
        break;
    }
}

// ---- Drawing ----

void qvl_slider::draw()
{
    const qvl_color base = is_expanded() ? lighter(current_gl_color(), expanded_lightening) : current_gl_color();
    gl_set_color(base);
    qvl_widget::draw();
    glTranslatef(0, 0, qvl_depth_step);
    const float value = static_cast<float>(raw_value());
    // Sums the z steps so that the last line can take them back: 2 when vertical, 3 when
    // horizontal, 4 with the value shown.
    float depth = qvl_depth_step;
    if (horizontal) {
        const float e = 0.1f * (box_.y2 - box_.y1);
        const float f = box_.x1 + (box_.x2 - box_.x1) * value;
        gl_set_color(fill_orange);
        glRectf(box_.x1, box_.y1 + e, f, std::max(0.0f, box_.y2 - e));
        glTranslatef(0, 0, qvl_depth_step);
        depth += qvl_depth_step;
        gl_set_color(ui_palette[8]);
        glBegin(GL_LINES);
        glVertex2f(f, box_.y1 + e);
        glVertex2f(f, box_.y2 - e);
        glEnd();
        if (is_mouse_inside()) {
            glTranslatef(0, 0, qvl_depth_step);
            depth += qvl_depth_step;
            draw_value();
        }
    } else {
        const float w = box_.x2 - box_.x1;
        const float h = 0.1f * w * w;
        gl_set_color(fill_orange);
        glRectf(box_.x2 - h, box_.y1, box_.x1 + h, box_.y1 + (box_.y2 - box_.y1) * value);
    }
    glTranslatef(0, 0, qvl_depth_step);
    depth += qvl_depth_step;
    gl_set_color(lighter(base, outline_lightening));
    draw_outline();
    glTranslatef(0, 0, -depth);
}

// The value in white on a dark plate at the left end: over the orange fill
// and the light face alike it reads with the same contrast.
void qvl_slider::draw_value()
{
    const wxString text = wxString::Format("%.4f", get_scaled_value());
    const qvl_floatrect rect = get_screen_rect();
    qvl_use<qvl_gltext> gltext;
    const float pixels = std::abs(rect.x2 - rect.x1);
    if (pixels > 0) {
        // A box 2 units wide on 200 pixels has 0.01 units per pixel, so a 40-pixel text with its
        // margins needs 46 * 0.01 = 0.46 units.
        const float units_per_pixel = (box_.x2 - box_.x1) / pixels;
        const float plate = (gltext->aligned_width(text, value_font_size) + 2 * value_plate_margin) * units_per_pixel;
        gl_set_color(colour_panel);
        glRectf(box_.x1, box_.y1, std::min(box_.x2, box_.x1 + plate), box_.y2);
    }
    // glRasterPos records the current colour, so white has to be set before it.
    gl_set_color(colour_white);
    glRasterPos2f(box_.x1, box_.y1);
    gltext->draw_label(text, value_font_size, 0, rect.x1, rect.y1, rect.x2, rect.y2);
}

// ---- XML ----

void qvl_slider::save_xml(TiXmlElement& parent)
{
    TiXmlElement element("Slider");
    // The fraction is saved rather than get_value's result, because load_xml hands it to
    // set_value. A range of 0 to 1 is not written.
    element.SetAttribute("value", format_xml_double(raw_value()));
    if (loval != 0)
        element.SetAttribute("loval", format_xml_double(loval));
    if (hival != 1)
        element.SetAttribute("hival", format_xml_double(hival));
    qvl_widget::save_xml(element);
    // TinyXML inserts a copy, so the element has to be complete by now.
    parent.InsertEndChild(element);
}

void qvl_slider::load_xml(const TiXmlElement* element, int64_t load_offset)
{
    if (!element)
        return;
    double value = 0;
    const char* text = element->Attribute("value");
    // Missing or unreadable text keeps the present value. set_value also sends its link message
    // during loading.
    if (text && parse_xml_double(text, value))
        set_value(static_cast<float>(value));
    read_float_attribute(*element, "loval", loval);
    read_float_attribute(*element, "hival", hival);
    qvl_widget::load_xml(element->FirstChildElement("InnerWidget"), load_offset);
}
