/*
 * Keeps one RGBA colour both in four fields and in seven sliders, and brings the two back into
 * step when either changes. Slider input arrives through on_linked_value, the colour dialog and
 * the screen pick through on_mouse; these paths meet in set_color, which stores the components,
 * moves the sliders and tells the link target. Beside it, base_color remembers the colour at full
 * brightness, so that the brightness slider can darken and restore it. Loading writes the fields
 * without set_color. Drawing sets the height for the open or compact view and lays out the parts
 * from the top right corner.
 */
#include "widgets/qvl_colorpicker.h"

#include "core/qvl_gldraw.h"
#include "core/qvl_glstate_guard.h"
#include "core/qvl_shell.h"
#include "core/qvl_utils.h"

#include <GL/glu.h>
#include <tinyxml.h>
#include <wx/colordlg.h>
#include <wx/intl.h>

#include <algorithm>
#include <cmath>

namespace {

const float gap = 0.25f;
const float slider_right = 12.5f;
const float open_height = 11;
const float compact_height = 5;
const float caption_width = 6;
const float hue_degrees = 360;
// The wheel steps the hue by 3.6 degrees a triangle, which is 360 / 100; another count needs
// another step.
const int wheel_triangles = 100;
const float ring_half_width = 0.15f;
const qvl_color panel_grey{0.35f, 0.35f, 0.35f, 1};
const qvl_color ring_grey{0.2f, 0.2f, 0.2f, 1};

// A colour component as a byte of the colour dialog.
unsigned char to_byte(float c)
{
    return static_cast<unsigned char>(std::clamp(std::trunc(c * 255.0f), 0.0f, 255.0f));
}

double attribute_or_zero(const TiXmlElement& element, const char* name)
{
    double value = 0;
    const char* text = element.Attribute(name);
    // A failed parse returns 0 explicitly, whatever it may have left in value.
    if (!text || !parse_xml_double(text, value))
        return 0;
    return value;
}

} // namespace

qvl_colorpicker::qvl_colorpicker()
{
    caption_button.set_bbox(0, 0, caption_width, 1);
    set_label(_("Colorpicker. Doubleclick for color dialog"));
    const qvl_ptr<qvl_widget> self(this);
    // The link id in each row is what on_linked_value gets back when that slider moves, so it
    // decides which group of sliders the colour is recomputed from.
    const struct {
        qvl_slider_ext& slider;
        const char* name;
        int link;
    } sliders[] = {{red_slider, "Red", link_red},         {green_slider, "Green", link_green},
                   {blue_slider, "Blue", link_blue},      {hue_slider, "Hue", link_hue},
                   {saturation_slider, "Saturation", link_saturation},
                   {value_slider, "Value", link_value}, {alpha_slider, "Alpha", link_alpha}};
    for (const auto& s : sliders) {
        s.slider.set_caption(s.name);
        s.slider.set_label(s.name);
        s.slider.link_to(self, s.link);
        s.slider.set_parent(self);
        s.slider.set_x2(slider_right);
    }
    // As wide as the caption, the gap and the disclosure choice together, so that in the compact
    // view the slider lines up with the header above it.
    const float brightness_width = caption_button.get_width() + panel_choice.get_width() + gap;
    brightness_slider.horizontal = true;
    brightness_slider.set_bbox(0, 0, brightness_width, 1);
    brightness_slider.set_value(1);
    brightness_slider.link_to(self, link_brightness);
    // The hue slider works in degrees, the unit in which its value is handed to hsv_to_rgb.
    hue_slider.set_range(0, hue_degrees);
    hue_slider.set_output_range(0, hue_degrees);
    // Until a base colour is picked or set, brightness scales this one, while the picker's own
    // components are still 0.
    base_color = current_gl_color();
    set_bbox(0, 0, 13, compact_height);
}

// ---- Colour ----

void qvl_colorpicker::set_color(float r, float g, float b, float a)
{
    red = r;
    green = g;
    blue = b;
    alpha = a;
    red_slider.set_value(r);
    green_slider.set_value(g);
    blue_slider.set_value(b);
    alpha_slider.set_value(a);
    double hue = 0, saturation = 0, value = 0;
    // The second slider group is derived from the same colour, so both groups describe it
    // whichever one was moved.
    rgb_to_hsv(r, g, b, hue, saturation, value);
    hue_slider.set_scaled_value(static_cast<float>(hue));
    saturation_slider.set_scaled_value(static_cast<float>(saturation));
    value_slider.set_scaled_value(static_cast<float>(value));
    notify_link_target();
}

qvl_color qvl_colorpicker::get_color() const
{
    return {red, green, blue, 1};
}

// The message carries the link id and a fixed 0, not the colour; the target has to ask the picker
// for it.
void qvl_colorpicker::notify_link_target()
{
    if (const qvl_ptr<qvl_widget>& target = get_link_target())
        target->on_linked_value({static_cast<float>(get_link_id()), 0.0f, colour_changed_state});
}

// The one table behind both lookups, so a name and its slider cannot disagree between them. The
// pointers lead to members and are good only as long as the picker lives.
std::array<qvl_colorpicker::component, qvl_colorpicker::component_count> qvl_colorpicker::components() const
{
    return {{{"red", &red_slider},
             {"green", &green_slider},
             {"blue", &blue_slider},
             {"alpha", &alpha_slider},
             {"hue", &hue_slider},
             {"saturation", &saturation_slider},
             {"value", &value_slider}}};
}

qvl_ptr<qvl_widget> qvl_colorpicker::find_component(const wxString& name)
{
    for (const component& c : components()) {
        // The table comes from a const method and so points to const sliders. The picker is not
        // const here, which makes it legitimate to cast that away.
        if (name == c.name)
            return qvl_ptr<qvl_widget>(const_cast<qvl_slider_ext*>(c.slider));
    }
    return qvl_ptr<qvl_widget>();
}

wxString qvl_colorpicker::component_name(const qvl_widget* slider) const
{
    for (const component& c : components()) {
        if (slider == c.slider)
            return c.name;
    }
    return wxString();
}

// Brightness reacts only to a drag or a release, while the other sliders also accept a
// programmatic change. Messages that arrive during a recomputation are dropped, since they would
// start it again from half-updated sliders.
void qvl_colorpicker::on_linked_value(const qvl_linkmessage& message)
{
    if (recompute_guard)
        return;
    const int state = static_cast<int>(message.state);
    const bool dragged = state == qvl_mouse::drag || state == qvl_mouse::release;
    if (static_cast<int>(message.link_id) == link_brightness) {
        if (dragged)
            from_brightness();
    } else if (dragged || state == qvl_link_programmatic) {
        from_sliders(static_cast<int>(message.link_id));
    }
}

// Scales the base colour and not the current one, so darkening loses nothing. A base of 0.8, 0.4,
// 0.2 at brightness 0.5 gives 0.4, 0.2, 0.1; at 0 it gives black, and moving back to 1 restores
// the base.
void qvl_colorpicker::from_brightness()
{
    const float d = brightness_slider.get_value();
    recompute_guard = true;
    set_color(base_color.r * d, base_color.g * d, base_color.b * d, alpha_slider.get_value());
    recompute_guard = false;
}

void qvl_colorpicker::from_sliders(int link_id)
{
    recompute_guard = true;
    const float a = alpha_slider.get_value();
    double r = red, g = green, b = blue;
    // Relies on the order of the link ids: 0 to 3 are red, green, blue and alpha, 5 to 7 hue,
    // saturation and value. Brightness, 4, is handled before this method. With hue 120, saturation
    // 1 and value 0.5 the second branch gives 0, 0.5, 0.
    if (link_id <= link_alpha) {
        r = red_slider.get_value();
        g = green_slider.get_value();
        b = blue_slider.get_value();
    } else {
        hsv_to_rgb(hue_slider.get_value(), saturation_slider.get_value(), value_slider.get_value(), r, g, b);
    }
    set_color(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), a);
    // The mixed colour becomes the new base, so a later brightness drag starts from it and not
    // from an older pick.
    base_color = {red, green, blue, 1};
    recompute_guard = false;
}

// ---- Mouse ----

void qvl_colorpicker::on_mouse(qvl_mouseevent& event)
{
    // Calls the widget's handling directly, so an override in the button class would not run.
    qvl_widget::on_mouse(event);
    switch (event.state) {
    case qvl_mouse::double_click:
        run_colour_dialog();
        break;
    // A release notifies even when nothing was dragged, so a plain click also reaches the target.
    case qvl_mouse::release:
        notify_link_target();
        break;
    case qvl_mouse::drag:
        pick_from_screen(event);
        break;
    default:
        break;
    }
}

void qvl_colorpicker::run_colour_dialog()
{
    // Components beyond 0..1 show as the nearest colour the dialog has.
    const wxColour initial(to_byte(red), to_byte(green), to_byte(blue), 255);
    const wxColour chosen = wxGetColourFromUser(the_main_window(), initial, _("New colour"));
    // A cancelled dialog returns an invalid colour, and the picker then stays unchanged.
    if (!chosen.IsOk())
        return;
    // The dialog is opened with an opaque colour and its alpha is not read back, so a choice sets
    // alpha to 1.
    set_color(chosen.Red() / 255.0f, chosen.Green() / 255.0f, chosen.Blue() / 255.0f, 1.0f);
    base_color = {chosen.Red() / 255.0f, chosen.Green() / 255.0f, chosen.Blue() / 255.0f, 1};
    // The chosen colour is the base at full brightness; with the slider left lower, the base times
    // the brightness would not match the colour shown.
    brightness_slider.set_value(1);
}

void qvl_colorpicker::pick_from_screen(const qvl_mouseevent& event)
{
    // A failed read leaves the array as it is, so the pick then gives zero in all four components.
    GLfloat pixel[4] = {0, 0, 0, 0};
    {
        const qvl_glstate_guard state;
        // The front buffer holds what is on the screen, whereas the back buffer may hold a frame
        // in progress.
        glReadBuffer(GL_FRONT);
        // OpenGL counts y from the bottom of the window, and the event's position is passed on
        // without conversion, so it has to be in those coordinates.
        glReadPixels(event.x, event.y, 1, 1, GL_RGBA, GL_FLOAT, pixel);
    }
    set_color(pixel[0], pixel[1], pixel[2], pixel[3]);
    base_color = {pixel[0], pixel[1], pixel[2], pixel[3]};
    brightness_slider.set_value(1);
}

void qvl_colorpicker::set_label(const wxString& text)
{
    caption_button.set_text(text);
    qvl_button::set_label(text);
}

// ---- XML ----

void qvl_colorpicker::save_xml(TiXmlElement& parent)
{
    TiXmlElement element("ColorPicker");
    element.SetAttribute("Red", format_xml_double(red));
    element.SetAttribute("Green", format_xml_double(green));
    element.SetAttribute("Blue", format_xml_double(blue));
    element.SetAttribute("Alpha", format_xml_double(alpha));
    qvl_button::save_xml(element);
    // TinyXML inserts a copy, so the local element may go out of scope.
    parent.InsertEndChild(element);
}

void qvl_colorpicker::load_xml(const TiXmlElement* element, int64_t load_offset)
{
    if (!element)
        return;
    red = static_cast<float>(attribute_or_zero(*element, "Red"));
    green = static_cast<float>(attribute_or_zero(*element, "Green"));
    blue = static_cast<float>(attribute_or_zero(*element, "Blue"));
    alpha = static_cast<float>(attribute_or_zero(*element, "Alpha"));
    // Goes past the button's own element to the widget data nested in it.
    if (const TiXmlElement* button = element->FirstChildElement("Button"))
        qvl_widget::load_xml(button->FirstChildElement("InnerWidget"), load_offset);
    notify_link_target();
}

// ---- Drawing ----

void qvl_colorpicker::draw()
{
    glPushMatrix();
    gl_set_color(panel_grey);
    qvl_button::draw();
    qvl_button::draw_outline();
    // The contents are moved off the depth of the panel face, so that they do not compete with it
    // in the depth test.
    glTranslatef(0, 0, qvl_depth_step);
    if (is_open())
        draw_open();
    else
        draw_compact();
    glPopMatrix();
}

// The header row: the disclosure choice at the right, the caption left of
// it and, in the open view, the swatch filling the rest.
void qvl_colorpicker::draw_header(bool with_swatch)
{
    const float w = get_width();
    const float h = get_height();
    const float ch = panel_choice.get_height();
    const float y = h - ch - gap;
    const float choice_x = w - panel_choice.get_width() - gap;
    const float caption_x = choice_x - gap - caption_button.get_width();
    glPushMatrix();
    glTranslatef(choice_x, y, 0);
    gl_set_color(panel_grey);
    panel_choice.draw();
    glPopMatrix();
    glPushMatrix();
    glTranslatef(caption_x, y, 0);
    gl_set_color(panel_grey);
    caption_button.draw();
    glPopMatrix();
    if (!with_swatch)
        return;
    // The 1 is four gaps of 0.25: left of the swatch, between swatch and caption, between caption
    // and choice, and right of the choice.
    swatch.set_x2(w - panel_choice.get_width() - caption_button.get_width() - 1);
    glPushMatrix();
    glTranslatef(gap, y, 0);
    gl_set_color({red, green, blue, 1});
    swatch.draw();
    glPopMatrix();
}

void qvl_colorpicker::draw_open()
{
    set_y2(open_height);
    draw_header(true);
    const float row_height = red_slider.get_height();
    // Starts half a unit below the header. With a header and rows one unit high, the open height
    // of 11 puts the first top at 9.25 and the bottom of the seventh row at 0.75.
    float top = get_height() - panel_choice.get_height() - gap - 0.5f;
    for (qvl_slider_ext* slider : {&red_slider, &green_slider, &blue_slider, &alpha_slider, &hue_slider,
                                   &saturation_slider, &value_slider}) {
        glPushMatrix();
        glTranslatef(0, top - row_height, 0);
        gl_set_color(panel_grey);
        slider->draw();
        glPopMatrix();
        top -= row_height + gap;
    }
}

void qvl_colorpicker::draw_compact()
{
    set_y2(compact_height);
    draw_header(false);
    const float w = get_width();
    const float h = get_height();
    const float ch = panel_choice.get_height();
    const float swatch_width = caption_button.get_width() + panel_choice.get_width() + gap;
    const float swatch_x = w - gap - swatch_width;
    swatch.set_x2(swatch_width);
    glPushMatrix();
    // Each row sits one row height and one gap below the last. For height 5 and rows of 1, the
    // header is at 3.75, the swatch at 2.5 and the brightness slider at 1.25.
    glTranslatef(swatch_x, h - 2 * ch - 0.5f, 0);
    gl_set_color({red, green, blue, 1});
    swatch.draw();
    glPopMatrix();
    glPushMatrix();
    glTranslatef(swatch_x, h - 3 * ch - 0.75f, 0);
    gl_set_color(panel_grey);
    brightness_slider.draw();
    glPopMatrix();
    glPushMatrix();
    glTranslatef(gap, gap, 0);
    draw_hue_wheel();
    glPopMatrix();
}

// Built once, with the geometry of the first picker that draws it.
void qvl_colorpicker::draw_hue_wheel()
{
    // The id alone is not enough: glIsList also finds out whether the list exists in the current
    // context, and otherwise it is built again.
    if (hue_wheel_list && glIsList(hue_wheel_list)) {
        glCallList(hue_wheel_list);
        return;
    }
    const double size = get_height();
    // With height 5 both centre and radius are 2.25. The caller has already shifted by the gap of
    // 0.25, so the wheel spans 0.25 to 4.75.
    const double c = (size - 0.5) / 2;
    const double r = size / 2 - gap;
    hue_wheel_list = glGenLists(1);
    // Executing while compiling makes the wheel appear in the frame that builds it.
    glNewList(hue_wheel_list, GL_COMPILE_AND_EXECUTE);
    glBegin(GL_TRIANGLES);
    for (int i = 0; i < wheel_triangles; ++i) {
        double red_part = 0, green_part = 0, blue_part = 0;
        hsv_to_rgb(3.6 * i, 1, 1, red_part, green_part, blue_part);
        const double a0 = 2 * M_PI * i / wheel_triangles;
        const double a1 = 2 * M_PI * (i + 1) / wheel_triangles;
        glColor4f(1, 1, 1, 1);
        glVertex2d(c, c);
        glColor4d(red_part, green_part, blue_part, 1);
        // Sine for x and cosine for y start at the top and run clockwise: triangle 25 begins at
        // the right with hue 90. White at the centre blends to the full hue at the rim.
        glVertex2d(c + r * std::sin(a0), c + r * std::cos(a0));
        glVertex2d(c + r * std::sin(a1), c + r * std::cos(a1));
    }
    glEnd();
    gl_set_color(ring_grey);
    glPushMatrix();
    glTranslated(c, c, 0);
    GLUquadric* quadric = gluNewQuadric();
    gluDisk(quadric, r - ring_half_width, r + ring_half_width, 30, 1);
    // The list has recorded the disk's vertices, so the quadric is no longer needed.
    gluDeleteQuadric(quadric);
    glPopMatrix();
    glEndList();
}
