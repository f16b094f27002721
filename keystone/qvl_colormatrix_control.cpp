#include "keystone/qvl_colormatrix_control.h"

#include "core/qvl_globals.h"
#include "core/qvl_palette.h"
#include "keystone/qvl_keystone2_controls.h"
#include "widgets/qvl_xml_attributes.h"

#include <GL/glew.h>
#include <tinyxml.h>
#include <wx/intl.h>

#include <algorithm>
#include <cmath>

namespace {

const int matrix_curve_link = 0;
const int matrix_visible_pages = 3;
const float matrix_choice_right = 4.5f;
const float matrix_page_gap = 0.5f;
const float matrix_right = 14;
const float matrix_curve_pixels = 90;
const double matrix_byte_scale = 256;
const double matrix_gain_factor = 2;
const size_t matrix_colour_channels = 3;
const size_t matrix_channels = 4;
// The flat curve at half height: gain 1 everywhere.
const std::vector<wxRealPoint> matrix_neutral_points{{0, 0.5}, {0.5, 0.5}, {0.95, 0.5}};
const char* const matrix_curve_elements[] = {"rgb_spline", "r_spline", "g_spline", "b_spline"};

// One item list for every control, filled once.
wxArrayString& matrix_page_names()
{
    static wxArrayString names;
    if (names.empty()) {
        for (const char* name : {"Damp Up", "Damp Down", "Brightness", "Red Curve", "Green Curve", "Blue Curve"})
            names.Add(wxGetTranslation(name));
    }
    return names;
}

} // namespace

qvl_colormatrix_control::qvl_colormatrix_control()
{
    set_bbox(0, 0, matrix_right, 1);
    pages.set_items(&matrix_page_names());
    pages.set_visible_rows(matrix_visible_pages);
    pages.set_x2(matrix_choice_right);
    pages.set_selection(page_damp_up);
    const qvl_ptr<qvl_widget> self(this);
    for (qvl_splinecontrol& c : curves) {
        c.construct_with_points(matrix_neutral_points);
        c.link_to(self, matrix_curve_link);
    }
    set_up_int_control(damp_up_control, _("Damp Up"), fastest_damping, slowest_damping, start_damping, self, -1);
    set_up_int_control(damp_down_control, _("Damp Down"), fastest_damping, slowest_damping, start_damping, self,
                       -1);
    damp_up_control.step = damping_step;
    damp_down_control.step = damping_step;
}

// ---- Shaping ----

void qvl_colormatrix_control::set_size(int32_t new_width, int32_t new_height)
{
    width = std::max(new_width, 0);
    height = std::max(new_height, 0);
    last_time = global_clock;
    std::vector<double>(static_cast<size_t>(width) * static_cast<size_t>(height) * matrix_channels, 0.0).swap(state);
}

void qvl_colormatrix_control::fill_gains(int byte)
{
    const double x = byte / matrix_byte_scale;
    for (size_t c = 0; c < curve_count; ++c)
        gains[c][static_cast<size_t>(byte)] = matrix_gain_factor * curves[c].evaluate(x);
    gains_known[static_cast<size_t>(byte)] = true;
}

void qvl_colormatrix_control::apply(const uint8_t* bytes)
{
    const int64_t now = global_clock;
    const double dt = static_cast<double>(std::max<int64_t>(now - last_time, 0));
    last_time = now;
    const double rise = dt / damp_up_control.get_int_value();
    const double fall = dt / damp_down_control.get_int_value();
    for (size_t i = 0; i < state.size(); ++i) {
        const int e = bytes[i];
        if (!gains_known[static_cast<size_t>(e)])
            fill_gains(e);
        const size_t channel = i % matrix_channels;
        const double x = e / matrix_byte_scale;
        double t = x;
        if (channel < matrix_colour_channels)
            t = x * gains[curve_rgb][static_cast<size_t>(e)] * gains[curve_red + channel][static_cast<size_t>(e)];
        t = std::clamp(t, 0.0, 1.0);
        double s = state[i];
        if (t > s)
            s = std::min(t, std::max(0.0, s + rise));
        if (s > t)
            s = std::min(1.0, std::max(t, s - fall));
        state[i] = s;
    }
}

void qvl_colormatrix_control::write_back(uint8_t* bytes) const
{
    const double largest_byte = byte_values - 1;
    for (size_t i = 0; i < state.size(); ++i)
        bytes[i] = static_cast<uint8_t>(std::min(largest_byte, std::trunc(state[i] * matrix_byte_scale)));
}

void qvl_colormatrix_control::on_linked_value(const qvl_linkmessage& message)
{
    if (static_cast<int>(message.link_id) == matrix_curve_link &&
        static_cast<int>(message.state) == qvl_splinecontrol::curve_changed_state)
        forget_gains();
}

// ---- Drawing ----

void qvl_colormatrix_control::draw()
{
    glPushMatrix();
    qvl_widget::draw();
    glTranslatef(0, 0, qvl_depth_step);
    gl_set_color(colour_keystone_face);
    pages.draw();
    glTranslatef(pages.get_width() + matrix_page_gap, 0, 0);
    draw_page();
    glPopMatrix();
}

void qvl_colormatrix_control::draw_page()
{
    const int shown = pages.get_selection();
    if (shown == page_damp_up || shown == page_damp_down) {
        (shown == page_damp_up ? damp_up_control : damp_down_control).draw();
        return;
    }
    qvl_splinecontrol& c = curves[static_cast<size_t>(curve_rgb + (shown - page_brightness))];
    glTranslatef(0, get_height(), 0);
    c.scale_to_pixels(matrix_curve_pixels, matrix_curve_pixels);
    glTranslatef(0, -c.get_height(), qvl_depth_step);
    c.draw_curve(true);
    glTranslatef(0, 0, qvl_depth_step);
    gl_set_color({1, 1, 1, 1});
    c.draw_outline();
}

// ---- XML ----

void qvl_colormatrix_control::save_xml(TiXmlElement& parent)
{
    TiXmlElement saved("ColorMatrixControl");
    saved.SetAttribute("damp_up", damp_up_control.get_int_value());
    saved.SetAttribute("damp_down", damp_down_control.get_int_value());
    for (size_t c = 0; c < curve_count; ++c) {
        TiXmlElement holder(matrix_curve_elements[c]);
        curves[c].save_xml(holder);
        saved.InsertEndChild(holder);
    }
    parent.InsertEndChild(saved);
}

void qvl_colormatrix_control::load_xml(const TiXmlElement* element, int64_t load_offset)
{
    if (!element)
        return;
    for (qvl_intcontrol* control : {&damp_up_control, &damp_down_control}) {
        int milliseconds = control->get_int_value();
        read_int_attribute(*element, control == &damp_up_control ? "damp_up" : "damp_down", milliseconds);
        control->set_value(milliseconds);
    }
    for (size_t c = 0; c < curve_count; ++c) {
        if (const TiXmlElement* holder = element->FirstChildElement(matrix_curve_elements[c]))
            curves[c].load_xml(holder, load_offset);
    }
    forget_gains();
}
