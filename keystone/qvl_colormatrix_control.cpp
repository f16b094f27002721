/*
 * Shapes and damps RGBA pixel bytes in three steps: set_size allocates a zeroed state, each apply
 * moves that state towards the shaped input, and write_back copies the result out as bytes. The
 * shaping comes from a lookup table built from the four curves. An edited or loaded curve only
 * marks the table stale, and the next apply rebuilds it. The damping times are read afresh on
 * every apply. The rest draws the chosen page and stores the settings as XML.
 */
#include "keystone/qvl_colormatrix_control.h"

#include "core/qvl_globals.h"
#include "core/qvl_palette.h"
#include "core/qvl_utils.h"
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
// The flat curve at half height: gain 1 everywhere.
const std::vector<wxRealPoint> matrix_neutral_points{{0, 0.5}, {0.5, 0.5}, {0.95, 0.5}};
// Indexed by the curve enum in both save_xml and load_xml, so the order must follow it. Changing a
// name leaves that curve unread in settings saved earlier.
const char* const matrix_curve_elements[] = {"rgb_spline", "r_spline", "g_spline", "b_spline"};

// One item list for every control, filled once.
wxArrayString& matrix_page_names()
{
    static wxArrayString names;
    if (names.empty()) {
        // The order must match the page enum, because draw_page compares the selected index with
        // it. The texts are translated once, when the first control is built.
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
    // All four curves report to this control under one link id. The damping controls get -1
    // instead, so their changes leave the gain table alone.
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
    // Time before the resize must not count, or the first apply could jump by a large step.
    last_time = global_clock;
    const size_t values = static_cast<size_t>(width) * static_cast<size_t>(height) * channel_count;
    // Both buffers restart at zero together; apply skips values already at their target and relies
    // on their bytes being right.
    std::vector<double>(values, 0.0).swap(state);
    std::vector<uint8_t>(values, 0).swap(state_bytes);
}

// The shaped value of every byte value in each channel, from the curves'
// gains there.
void qvl_colormatrix_control::fill_gains()
{
    for (size_t b = 0; b < byte_values; ++b) {
        const double x = static_cast<double>(b) / matrix_byte_scale;
        std::array<double, curve_count> gains{};
        for (size_t c = 0; c < curve_count; ++c)
            gains[c] = matrix_gain_factor * curves[c].evaluate(x);
        // Byte 128 gives x = 0.5; with the common curve at 0.5 (gain 1) and the red curve at 0.75
        // (gain 1.5), red becomes 0.75. Products above 1 are cut to 1.
        for (size_t channel = 0; channel < channel_count; ++channel) {
            const double shaped =
                channel < matrix_colour_channels ? x * gains[curve_rgb] * gains[curve_red + channel] : x;
            targets[channel][b] = std::clamp(shaped, 0.0, 1.0);
        }
    }
    gains_known = true;
}

// Needs as many input bytes as the state has values, so set_size must have run for the same
// picture size.
void qvl_colormatrix_control::apply(const uint8_t* bytes)
{
    const int64_t now = global_clock;
    const double dt = static_cast<double>(std::max<int64_t>(now - last_time, 0));
    // Stored even when the clock went back, so damping resumes from the new time at the next run.
    last_time = now;
    // The largest change in this run, as a share of the full range: 20 ms at a damping of 1000
    // gives 0.02, so a rise from 0 to 0.5 takes 25 such runs.
    const double rise = dt / damp_up_control.get_int_value();
    const double fall = dt / damp_down_control.get_int_value();
    if (!gains_known)
        fill_gains();
    // The state lies within 0..1: its conversion to an integer truncates.
    const int largest_byte = byte_values - 1;
    double* values = state.data();
    uint8_t* shaped = state_bytes.data();
    const size_t count = state.size();
    for (size_t pixel = 0; pixel < count; pixel += channel_count) {
        for (size_t channel = 0; channel < channel_count; ++channel) {
            const size_t i = pixel + channel;
            const double target = targets[channel][bytes[i]];
            // A value at its target stays, with its byte.
            if (values[i] == target)
                continue;
            // Towards the target, by at most rise up and fall down.
            const double s = std::min(std::max(target, values[i] - fall), values[i] + rise);
            values[i] = s;
            // A state of exactly 1 gives 256, which would wrap to 0 in a byte, hence the limit of
            // 255.
            shaped[i] = static_cast<uint8_t>(std::min(largest_byte, static_cast<int>(s * matrix_byte_scale)));
        }
    }
}

// The destination must have room for width x height x 4 bytes.
void qvl_colormatrix_control::write_back(uint8_t* bytes) const
{
    std::copy(state_bytes.begin(), state_bytes.end(), bytes);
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
    // Pages from page_brightness on run in the order of the curves: page_green (4) gives index 2,
    // curve_green.
    qvl_splinecontrol& c = curves[static_cast<size_t>(curve_rgb + (shown - page_brightness))];
    glTranslatef(0, get_height(), 0);
    c.scale_to_pixels(matrix_curve_pixels, matrix_curve_pixels);
    // The curve's height is read after scaling, so that its upper edge meets that of the box.
    glTranslatef(0, -c.get_height(), qvl_depth_step);
    c.draw_curve(true);
    glTranslatef(0, 0, qvl_depth_step);
    gl_set_color({1, 1, 1, 1});
    c.draw_outline();
}

// ---- XML ----

void qvl_colormatrix_control::save_xml(TiXmlElement& parent)
{
    TiXmlElement& saved = append_xml_element(parent, "ColorMatrixControl");
    saved.SetAttribute("damp_up", damp_up_control.get_int_value());
    saved.SetAttribute("damp_down", damp_down_control.get_int_value());
    for (size_t c = 0; c < curve_count; ++c) {
        TiXmlElement& holder = append_xml_element(saved, matrix_curve_elements[c]);
        curves[c].save_xml(holder);
    }
}

void qvl_colormatrix_control::load_xml(const TiXmlElement* element, int64_t load_offset)
{
    if (!element)
        return;
    for (qvl_intcontrol* control : {&damp_up_control, &damp_down_control}) {
        // Starting from the current value keeps it when the attribute is missing.
        int milliseconds = control->get_int_value();
        read_int_attribute(*element, control == &damp_up_control ? "damp_up" : "damp_down", milliseconds);
        control->set_value(milliseconds);
    }
    for (size_t c = 0; c < curve_count; ++c) {
        if (const TiXmlElement* holder = element->FirstChildElement(matrix_curve_elements[c]))
            curves[c].load_xml(holder, load_offset);
    }
    // Dropped here directly, so the new curves take effect whether or not loading them sends a
    // change message.
    forget_gains();
}
