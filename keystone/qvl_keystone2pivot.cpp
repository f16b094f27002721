/*
 * Keeps a surface control point as an offset from its element and turns it into absolute
 * positions, animation states and XML. Mouse drags, coordinate and colour setters and loading end
 * in publish_position, whereas the clamped setters, set_absolute_position and apply_state change
 * the members silently. The states hold offset and colour but no texture or grid coordinates, so
 * blending leaves those alone.
 */
#include "keystone/qvl_keystone2pivot.h"

#include "core/qvl_gldraw.h"
#include "core/qvl_palette.h"
#include "core/qvl_utils.h"
#include "keystone/qvl_keystone2.h"
#include "keystone/qvl_keystone2element.h"
#include "widgets/qvl_xml_attributes.h"

#include <GL/glew.h>
#include <tinyxml.h>

#include <algorithm>
#include <cmath>

namespace {

const qvl_floatrect pivot_box{-0.013f, -0.02f, 0.013f, 0.02f};
const int square_pixels = 9;
const qvl_color outline_grey{0.75f, 0.75f, 0.75f, 1};

keystone_pivot_animateable read_state(const TiXmlElement& element)
{
    // The colour is seeded with the current GL colour, which therefore stays wherever
    // read_color_xml sets nothing.
    const qvl_color current = current_gl_color();
    qvl_color colour = current;
    read_color_xml(colour, element.FirstChildElement("color"));
    keystone_pivot_animateable state;
    read_double_attribute(element, "transX", state.transX);
    read_double_attribute(element, "transY", state.transY);
    state.r = colour.r;
    state.g = colour.g;
    state.b = colour.b;
    state.a = colour.a;
    return state;
}

float blend(float from, float to, float f)
{
    // Linear and not clamped: f = 0 gives from, and f = 0.25 between 2 and 6 gives 3.
    return from + (to - from) * f;
}

} // namespace

qvl_keystone2pivot::qvl_keystone2pivot(qvl_keystone2element& owner)
    : element(&owner), colour(current_gl_color())
{
    set_bbox(pivot_box.x1, pivot_box.y1, pivot_box.x2, pivot_box.y2);
}

// ---- Mouse and drawing ----

void qvl_keystone2pivot::on_mouse(qvl_mouseevent& event)
{
    if (event.state == qvl_mouse::press) {
        // Selecting comes before the panel is shown. Without an editor the pivot is still selected
        // and just the panel is skipped.
        select(this);
        if (qvl_keystone2* keystone = qvl_keystone2::of_editor())
            keystone->show_pivot_panel();
    }
    qvl_pivot::on_mouse(event);
    // Publishing follows the base class's handling of the drag, so that it sees the state the base
    // has left behind.
    if (event.state == qvl_mouse::drag)
        publish_position();
}

void qvl_keystone2pivot::draw()
{
    glTranslatef(0, 0, qvl_depth_step);
    gl_set_color(colour_keystone_face);
    draw_square(square_pixels);
    glTranslatef(0, 0, qvl_depth_step);
    gl_set_color(outline_grey);
    draw_outline_square(square_pixels);
    // Takes back both depth steps by hand, as no matrix is pushed here; a step added above has to
    // be added to this line too.
    glTranslatef(0, 0, -2 * qvl_depth_step);
}

// ---- Position ----

float qvl_keystone2pivot::clamped_offset(float value)
{
    // NaN is caught first because its comparisons are all false and std::clamp would let it
    // through. It becomes 0, while 3 becomes 1.5.
    return std::isnan(value) ? 0.0f : std::clamp(value, lowest_offset, highest_offset);
}

void qvl_keystone2pivot::set_x_from_forwarder(float value)
{
    trans_x = clamped_offset(value);
}

void qvl_keystone2pivot::set_y_from_forwarder(float value)
{
    trans_y = clamped_offset(value);
}

wxRealPoint qvl_keystone2pivot::get_absolute_position() const
{
    return {static_cast<double>(trans_x) + element->trans_x, static_cast<double>(trans_y) + element->trans_y};
}

void qvl_keystone2pivot::set_absolute_position(double x, double y)
{
    // The inverse of get_absolute_position: with the element at 0.25, an absolute 1.0 is stored as
    // offset 0.75. The range of clamped_offset is not applied here.
    trans_x = static_cast<float>(x - element->trans_x);
    trans_y = static_cast<float>(y - element->trans_y);
}

bool qvl_keystone2pivot::owner_shows_construction() const
{
    return element->bshowconstruction;
}

void qvl_keystone2pivot::set_texcoords(double u, double v)
{
    u_coord = u;
    v_coord = v;
    publish_position();
}

void qvl_keystone2pivot::set_grid_coords(double u, double v)
{
    grid_u = u;
    grid_v = v;
    publish_position();
}

void qvl_keystone2pivot::set_colour(const qvl_color& new_colour)
{
    colour = new_colour;
    publish_position();
}

// ---- Animation states ----

keystone_pivot_animateable qvl_keystone2pivot::get_state() const
{
    return {trans_x, trans_y, colour.r, colour.g, colour.b, colour.a};
}

void qvl_keystone2pivot::apply_state(float position)
{
    const std::vector<keystone_pivot_animateable>& list = states();
    // Written as a negated test so that NaN is turned away together with negative positions.
    if (!(position >= 0) || list.empty())
        return;
    const double lo = std::floor(position);
    // With three states, position 1.25 gives lo 1, hi 2 and f 0.25, a quarter of the way from
    // state 1 to state 2. At 2.5 the ceiling 3 is cut to 2, so both ends are state 2 and it is
    // held.
    const double hi = std::min(std::ceil(static_cast<double>(position)), static_cast<double>(list.size() - 1));
    // Position 3 of three states stops here, since lo is 3. This check must precede the casts to
    // size_t below, which also rely on it for an infinite position.
    if (static_cast<double>(list.size()) <= std::max(lo, hi))
        return;
    const float f = position - static_cast<float>(lo);
    const keystone_pivot_animateable& a = list[static_cast<size_t>(lo)];
    const keystone_pivot_animateable& b = list[static_cast<size_t>(hi)];
    colour = {blend(a.r, b.r, f), blend(a.g, b.g, f), blend(a.b, b.b, f), blend(a.a, b.a, f)};
    trans_x = blend(static_cast<float>(a.transX), static_cast<float>(b.transX), f);
    trans_y = blend(static_cast<float>(a.transY), static_cast<float>(b.transY), f);
}

void qvl_keystone2pivot::save_states(TiXmlElement& parent) const
{
    TiXmlElement& list = append_xml_element(parent, "Animateable");
    for (const keystone_pivot_animateable& state : states()) {
        TiXmlElement& saved = append_xml_element(list, "AnimateableState");
        write_color_xml({state.r, state.g, state.b, state.a}, &saved);
        saved.SetAttribute("transX", format_xml_double(state.transX));
        saved.SetAttribute("transY", format_xml_double(state.transY));
    }
}

void qvl_keystone2pivot::load_states(const TiXmlElement& element_xml)
{
    const TiXmlElement* list = element_xml.FirstChildElement("Animateable");
    if (!list)
        return;
    for (const TiXmlElement* state = list->FirstChildElement("AnimateableState"); state;
         state = state->NextSiblingElement())
        append_state(read_state(*state));
}

// ---- XML ----

void qvl_keystone2pivot::save_xml(TiXmlElement& parent)
{
    TiXmlElement& saved = append_xml_element(parent, element_name);
    saved.SetAttribute("u_coord", format_xml_double(u_coord));
    saved.SetAttribute("v_coord", format_xml_double(v_coord));
    write_color_xml(colour, &saved);
    // The base part goes inside this pivot's element, not beside it; load_xml looks there for its
    // "Pivot" child.
    qvl_pivot::save_xml(saved);
    save_states(saved);
}

void qvl_keystone2pivot::load_xml(const TiXmlElement* saved, int64_t load_offset)
{
    if (!saved)
        return;
    read_double_attribute(*saved, "u_coord", u_coord);
    read_double_attribute(*saved, "v_coord", v_coord);
    read_color_xml(colour, saved->FirstChildElement("color"));
    if (const TiXmlElement* pivot = saved->FirstChildElement("Pivot"))
        qvl_pivot::load_xml(pivot, load_offset);
    load_states(*saved);
    // Published once at the end, when coordinates, colour and offset have all been read, so no
    // half-loaded pivot is announced.
    publish_position();
}
