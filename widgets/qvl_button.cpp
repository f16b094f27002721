/*
 * Turns mouse events, value changes and peers' messages into messages for the linked widget, and
 * draws the bevelled face and outline. Mouse events reach the link target before the button's own
 * pressed and hovered flags change; value changes reach it after the value is stored. Drawing
 * takes its base colour from the current GL colour, so the owner must set that before each draw.
 * Loading a value goes through set_value and so is heard by the target too.
 */
#include "widgets/qvl_button.h"

#include "core/qvl_gldraw.h"
#include "core/qvl_globals.h"
#include "core/qvl_log.h"
#include "core/qvl_text_of_bytes.h"
#include "core/qvl_utils.h"
#include "widgets/qvl_oscmessage.h"

#include <tinyxml.h>
#include <wx/intl.h>

namespace {

const float press_lightening = 0.25f;
const float outline_contrast = 0.2f;
// Negative, so the light and dark edges trade places: the left and top edges get 0.04 darker, the
// right and bottom ones 0.04 lighter.
const float pressed_outline_contrast = -0.04f;
// Values up to this reach the link target as a release.
const double release_threshold = 0.01;

// A negative amount darkens. Alpha is kept and the sums aren't limited to 0..1 here.
qvl_color brightened(const qvl_color& color, float amount)
{
    return {color.r + amount, color.g + amount, color.b + amount, color.a};
}

} // namespace

qvl_button::qvl_button()
{
    // Inside the constructor this runs the button's own set_value, even when a derived class
    // overrides it.
    set_value(0);
}

void qvl_button::on_mouse(qvl_mouseevent& event)
{
    qvl_widget::on_mouse(event);
    const qvl_ptr<qvl_widget> target = get_link_target();
    if (target) {
        // Becomes null if this widget is destroyed, so the check after the call touches no member.
        const qvl_ptr<qvl_widget> self(this);
        target->on_linked_value(
            {static_cast<float>(get_link_id()), get_value(), static_cast<float>(event.state)});
        if (!self)
            return; // the link target destroyed the button
    }
    switch (event.state) {
    case qvl_mouse::press:
        pressed = true;
        break;
    case qvl_mouse::release:
        pressed = false;
        // Clearing the hover as well makes the next move count as a new entry, which restarts
        // hover_since.
        hovered = false;
        bind_if_dropped_on_facet(*this);
        break;
    case qvl_mouse::leave:
        hovered = false;
        break;
    case qvl_mouse::move:
        // Only the first move after an entry stamps the clock; later moves leave the time as it
        // is.
        if (!hovered) {
            hovered = true;
            hover_since = global_clock;
        }
        break;
    default:
        break;
    }
}

void qvl_button::set_value(float value)
{
    qvl_widget::set_value(value);
    const qvl_ptr<qvl_widget> target = get_link_target();
    if (!target)
        return;
    const float stored = get_value();
    // Works on the value read back after storing. The float 0.01 widens to slightly less than the
    // double 0.01, so it still counts as a release.
    const float state = static_cast<double>(stored) <= release_threshold ? 1 : 0;
    target->on_linked_value({static_cast<float>(get_link_id()), stored, state});
}

bool qvl_button::on_osc(const qvl_oscmessage& message, const wxString& message_id)
{
    if (!momentary_)
        return qvl_widget::on_osc(message, message_id);
    float value = 1;
    // With a message id one argument is already taken, so a value needs at least two; without an
    // id one is enough.
    const bool valued = message.arguments.size() > (message_id.empty() ? 0u : 1u);
    if (valued && !message.value_argument(!message_id.empty(), value))
        return false;
    const bool press = static_cast<double>(value) > release_threshold;
    // The values 1, 0, 0 give a click, nothing, and a click: the first 0 is used up by the press
    // before it, the second follows no press. A message without a value clicks and clears the
    // flag, so a 0 after it clicks again.
    const bool release_of_a_press = !press && pressed_by_peer_;
    pressed_by_peer_ = valued && press;
    if (release_of_a_press)
        return true;
    // The target hears state 0 and then state 1, and the stored value ends at 0.
    set_value(1);
    set_value(0);
    return true;
}

// ---- Drawing ----

void qvl_button::draw()
{
    // Must be read before the transparent colour below replaces it.
    qvl_color top = current_gl_color();
    if (pressed && press_highlight)
        top = brightened(top, press_lightening);
    // The widget's own fill stays invisible; it only records the rectangle.
    gl_set_color({0, 0, 0, 0});
    qvl_widget::draw();
    // Without the depth test the face is painted whatever the depth buffer holds, and it writes no
    // depth itself. The test is switched on again at the end, whatever its state was at the call.
    glDisable(GL_DEPTH_TEST);
    glBegin(GL_QUADS);
    gl_set_color(top);
    glVertex2f(box_.x1, box_.y2);
    glVertex2f(box_.x2, box_.y2);
    // With the default shade of 25 the bottom edge is 25/255, about 0.1, darker in each channel.
    gl_set_color(brightened(top, -shade / 255.0f));
    glVertex2f(box_.x2, box_.y1);
    glVertex2f(box_.x1, box_.y1);
    glEnd();
    glEnable(GL_DEPTH_TEST);
}

void qvl_button::draw_outline()
{
    const qvl_color color = current_gl_color();
    const float contrast = pressed && press_highlight ? pressed_outline_contrast : outline_contrast;
    glTranslatef(0, 0, qvl_depth_step);
    glBegin(GL_LINES);
    gl_set_color(brightened(color, contrast));
    glVertex2f(box_.x1, box_.y1);
    glVertex2f(box_.x1, box_.y2);
    glVertex2f(box_.x1, box_.y2);
    glVertex2f(box_.x2, box_.y2);
    gl_set_color(brightened(color, -contrast));
    glVertex2f(box_.x2, box_.y2);
    glVertex2f(box_.x2, box_.y1);
    glVertex2f(box_.x2, box_.y1);
    glVertex2f(box_.x1, box_.y1);
    glEnd();
    glTranslatef(0, 0, -qvl_depth_step);
}

void qvl_button::draw_framed()
{
    // Kept because draw() leaves the darker bottom colour current, which would darken the outline.
    const qvl_color color = current_gl_color();
    draw();
    gl_set_color(color);
    draw_outline();
}

// ---- XML ----

void qvl_button::save_xml(TiXmlElement& parent)
{
    save_value_element(parent, "Button");
}

void qvl_button::save_value_element(TiXmlElement& parent, const char* name)
{
    TiXmlElement& element = append_xml_element(parent, name);
    element.SetAttribute("value", format_xml_double(get_value()));
    qvl_widget::save_xml(element);
}

void qvl_button::load_xml(const TiXmlElement* element, int64_t load_offset)
{
    if (!element)
        return;
    if (const char* text = element->Attribute("value")) {
        double value = 0;
        // The virtual set_value runs here, so a derived class applies its own rules to a loaded
        // value. Text that doesn't parse leaves the value alone, but the inner widget is still
        // loaded.
        if (parse_xml_double(text, value))
            set_value(static_cast<float>(value));
        else
            QVL_ERROR(wxString::Format(_("The value \"%s\" of a button is not a number; the button keeps "
                                         "its value"),
                                       qvl_text_of_bytes(text)));
    }
    qvl_widget::load_xml(element->FirstChildElement("InnerWidget"), load_offset);
}
