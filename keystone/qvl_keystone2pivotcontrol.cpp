/*
 * Edits the selected pivots through a position page and a colour page. set_pivots sorts the
 * selection into one list per property; a list for a coordinate or an offset stays filled just
 * while all pivots agree on that value, and an empty one disables its control. Reports from the
 * controls reach on_linked_value, which stores the new value in a member and calls apply to write
 * it to that property's list. The flag ready keeps apply from writing while set_pivots fills the
 * controls.
 */
#include "keystone/qvl_keystone2pivotcontrol.h"

#include "core/qvl_gldraw.h"
#include "core/qvl_palette.h"
#include "core/qvl_shell.h"
#include "keystone/qvl_keystone2_controls.h"
#include "keystone/qvl_keystone2element.h"

#include <GL/glew.h>
#include <wx/intl.h>

#include <algorithm>

namespace {

const qvl_floatrect pivot_control_box{0, 0, 17.25f, 6.0f};
const float selector_right = 3;
const int selector_rows = 2;
const float spin_right = 5.0f;
const float coordinate_right = 1.5f;
const float margin = 0.25f;
const float picker_scale = 0.8f;
const float picker_margin = 0.2f;
// The pixel fields reach a tenth of the render size beyond either edge: a width of 1000 allows
// -100 to 1100.
const double pixel_reach_below = -0.1;
const double pixel_reach_above = 1.1;
const qvl_color face{0.15f, 0.15f, 0.15f, 1};
const qvl_color edited_red{0.6f, 0, 0, 1};

// What a coordinate button shows of a texture coordinate: its value within
// 0..1, as every widget keeps it.
float shown_value(double coordinate)
{
    return static_cast<float>(std::clamp(coordinate, 0.0, 1.0));
}

// Keeps the list while p shares its first pivot's value.
template <class Value>
void keep_if_shared(std::vector<qvl_ptr<qvl_keystone2pivot>>& list, const qvl_ptr<qvl_keystone2pivot>& p,
                    Value value)
{
    // Once cleared, a list stays empty, because an empty list also takes the else branch. Offsets
    // 0.2, 0.2, 0.5, 0.2 grow it to two, clear it at 0.5, and the last 0.2 does not revive it. The
    // comparison is exact, without a tolerance.
    if (!list.empty() && value(*list.front()) == value(*p))
        list.push_back(p);
    else
        list.clear();
}

} // namespace

qvl_keystone2pivotcontrol::qvl_keystone2pivotcontrol() : colour(current_gl_color())
{
    set_bbox(pivot_control_box.x1, pivot_control_box.y1, pivot_control_box.x2, pivot_control_box.y2);
    const qvl_ptr<qvl_widget> self(this);
    page_names.Add(_("Pos"));
    page_names.Add(_("Color"));
    page_selector.set_items(&page_names);
    page_selector.set_visible_rows(selector_rows);
    page_selector.set_x2(selector_right);
    spin.set_x2(spin_right);
    spin.link_to(self, link_spin);
    set_up_text_button(u_button, _("Hor"), coordinate_right, self, link_u);
    set_up_text_button(v_button, _("Ver"), coordinate_right, self, link_v);
    int width = 1;
    int height = 1;
    // The field limits below are computed from the render size at construction.
    current_render_size(width, height);
    set_up_int_control(pixel_x_field, _("Pixel X"), static_cast<int>(pixel_reach_below * width),
                       static_cast<int>(pixel_reach_above * width), 0, self, link_pixel_x);
    set_up_int_control(pixel_y_field, _("Pixel Y"), static_cast<int>(pixel_reach_below * height),
                       static_cast<int>(pixel_reach_above * height), 0, self, link_pixel_y);
    pixel_x_field.set_label(_("The x pixel position"));
    pixel_y_field.set_label(_("The y pixel position"));
    picker.link_to(self, link_colour);
}

bool qvl_keystone2pivotcontrol::shows_position_page() const
{
    // Compares translated text, so the name here must be the same source string that the
    // constructor adds to page_names.
    return page_selector.get_selection_text() == _("Pos");
}

// ---- Selection ----

void qvl_keystone2pivotcontrol::set_pivots(const std::vector<qvl_ptr<qvl_keystone2pivot>>& selected)
{
    // Emptied before the early return below, so that with nothing selected apply has no pivot left
    // to write to.
    u_list.clear();
    v_list.clear();
    colour_list.clear();
    x_list.clear();
    y_list.clear();
    std::vector<qvl_ptr<qvl_keystone2pivot>> present;
    std::copy_if(selected.begin(), selected.end(), std::back_inserter(present),
                 [](const qvl_ptr<qvl_keystone2pivot>& p) { return static_cast<bool>(p); });
    if (present.empty())
        return;
    // Starting all lists with the first pivot gives keep_if_shared its reference value, and
    // guarantees that colour_list has a last entry when the picker is filled.
    u_list = v_list = colour_list = x_list = y_list = {present.front()};
    for (size_t i = 1; i < present.size(); ++i) {
        const qvl_ptr<qvl_keystone2pivot>& p = present[i];
        keep_if_shared(u_list, p, [](const qvl_keystone2pivot& q) { return q.get_texcoords().x; });
        keep_if_shared(v_list, p, [](const qvl_keystone2pivot& q) { return q.get_texcoords().y; });
        keep_if_shared(x_list, p, [](const qvl_keystone2pivot& q) { return q.trans_x; });
        keep_if_shared(y_list, p, [](const qvl_keystone2pivot& q) { return q.trans_y; });
        // Colours need not agree: the picker shows the last pivot's colour, and an edit gives all
        // of them the same one.
        colour_list.push_back(p);
    }
    spin.set_target(qvl_ptr<qvl_widget>());
    // If filling a control reports a change back to this page, apply returns at once and the
    // pivots keep their values.
    ready = false;
    pixel_x = 0;
    pixel_y = 0;
    pixel_x_field.set_active_flag(!x_list.empty());
    pixel_y_field.set_active_flag(!y_list.empty());
    show_texcoord(u_list, u_button, _("Hor"), true, u_value);
    show_texcoord(v_list, v_button, _("Ver"), false, v_value);
    int width = 1;
    int height = 1;
    current_render_size(width, height);
    // Positions are fractions of the render size, so 0.5 at width 1920 shows as 960. The lists
    // compare offsets, not absolute positions; for pivots of different elements the last one
    // supplies the number shown.
    if (!x_list.empty())
        pixel_x = width * x_list.back()->get_absolute_position().x;
    if (!y_list.empty())
        pixel_y = height * y_list.back()->get_absolute_position().y;
    pixel_x_field.set_value(static_cast<int32_t>(std::lround(pixel_x)));
    pixel_y_field.set_value(static_cast<int32_t>(std::lround(pixel_y)));
    colour = colour_list.back()->get_colour();
    picker.set_color(colour.r, colour.g, colour.b, colour.a);
    ready = true;
}

void qvl_keystone2pivotcontrol::show_texcoord(const std::vector<qvl_ptr<qvl_keystone2pivot>>& list,
                                              qvl_textbutton& button, const wxString& caption, bool first_axis,
                                              double& value)
{
    button.set_active_flag(!list.empty());
    if (list.empty()) {
        button.set_text("--");
        return;
    }
    const wxRealPoint uv = list.back()->get_texcoords();
    // The full coordinate is kept here while the button gets it limited to 0..1. choose_coordinate
    // depends on that difference to tell an edit from a mere press.
    value = first_axis ? uv.x : uv.y;
    button.set_text(caption);
    // The qualified name calls qvl_widget's own version directly, without virtual dispatch.
    button.qvl_widget::set_value(shown_value(value));
}

// ---- Edits ----

void qvl_keystone2pivotcontrol::on_linked_value(const qvl_linkmessage& message)
{
    const int link = static_cast<int>(message.link_id);
    const int state = static_cast<int>(message.state);
    if (state == qvl_intcontrol::value_changed_state) {
        // An inactive field stands for pivots with different offsets; taking its number would
        // force them all onto one position.
        if (link == link_pixel_x && pixel_x_field.get_active_flag()) {
            pixel_x = pixel_x_field.get_int_value();
            apply(property_x);
        } else if (link == link_pixel_y && pixel_y_field.get_active_flag()) {
            pixel_y = pixel_y_field.get_int_value();
            apply(property_y);
        }
        return;
    }
    // Other states, such as plain mouse movement, must not select a coordinate or apply a colour.
    const bool reported = state == qvl_mouse::drag || state == qvl_mouse::press || state == qvl_mouse::release ||
                          state == qvl_colorpicker::colour_changed_state || state == qvl_link_spin_key;
    if (!reported)
        return;
    if (link == link_u && u_button.get_active_flag())
        choose_coordinate(link_u, u_button, edit_u);
    else if (link == link_v && v_button.get_active_flag())
        choose_coordinate(link_v, v_button, edit_v);
    else if (link == link_spin)
        choose_coordinate(target == edit_u ? link_u : link_v, target == edit_u ? u_button : v_button, target);
    else if (link == link_colour) {
        // The picker's colour is taken over for any accepted state, so a press alone already
        // writes it to the pivots.
        colour = picker.get_color();
        apply(property_colour);
    }
}

// Binds the spin control to the button; a value that differs from the one
// shown is an edit of that coordinate.
void qvl_keystone2pivotcontrol::choose_coordinate(int link, qvl_textbutton& button, int edited)
{
    // Needed for reports of the spin control, which come here without a check of the button:
    // target may still name a coordinate that the present selection does not share.
    if (!button.get_active_flag())
        return;
    // Bound before the values are compared, so pressing a button without changing it still makes
    // it the one that the spin control edits.
    spin.set_target(qvl_ptr<qvl_widget>(&button));
    target = edited;
    double& value = link == link_u ? u_value : v_value;
    // Compares with the limited value: a stored 1.3 shows as 1, and a press that leaves the button
    // at 1 does not overwrite it. Dragging to 0.8 differs, so 0.8 is stored and applied.
    if (button.get_value() == shown_value(value))
        return;
    value = button.get_value();
    apply(link == link_u ? property_u : property_v);
}

void qvl_keystone2pivotcontrol::apply(property edited)
{
    if (!ready)
        return;
    int width = 1;
    int height = 1;
    current_render_size(width, height);
    const auto each = [](const std::vector<qvl_ptr<qvl_keystone2pivot>>& list, auto change) {
        for (const qvl_ptr<qvl_keystone2pivot>& p : list) {
            // set_pivots let no null pointers in, so this covers pivots that have gone away since
            // they were selected.
            if (p)
                change(*p);
        }
    };
    switch (edited) {
    case property_u:
        // The other coordinate is read back from the pivot being changed, so pivots that differ in
        // it keep their own.
        each(u_list, [&](qvl_keystone2pivot& p) { p.set_texcoords(u_value, p.get_texcoords().y); });
        break;
    case property_v:
        each(v_list, [&](qvl_keystone2pivot& p) { p.set_texcoords(p.get_texcoords().x, v_value); });
        break;
    case property_colour:
        each(colour_list, [&](qvl_keystone2pivot& p) { p.set_colour(colour); });
        break;
    case property_x:
        each(x_list, [&](qvl_keystone2pivot& p) {
            // Undoes the scaling of set_pivots with the render size of this moment. Pivots of
            // different elements end up at the same absolute x and thus may get different offsets.
            p.set_absolute_position(pixel_x / width, p.get_absolute_position().y);
        });
        break;
    case property_y:
        each(y_list, [&](qvl_keystone2pivot& p) {
            p.set_absolute_position(p.get_absolute_position().x, pixel_y / height);
        });
        break;
    }
}

// ---- Drawing ----

void qvl_keystone2pivotcontrol::draw()
{
    glPushMatrix();
    // Moves down by the page's height, so that the page hangs below the caller's origin and later
    // offsets can count up from its lower edge.
    glTranslatef(0, -box_.y2, qvl_depth_step);
    gl_set_color(face);
    qvl_button::draw();
    gl_set_color(face);
    qvl_button::draw_outline();
    glPushMatrix();
    glTranslatef(margin, box_.y2 - margin - page_selector.get_height(), 0);
    gl_set_color(colour_keystone_face);
    page_selector.draw();
    glPopMatrix();
    glTranslatef(0, 0, qvl_depth_step);
    if (shows_position_page()) {
        draw_position_page();
    } else {
        glPushMatrix();
        // The picker's size is multiplied by the scale here because this move comes before
        // glScalef and is still in page units. That keeps its upper right corner one picker_margin
        // from the page's edges.
        glTranslatef(box_.x2 - picker_margin - picker_scale * picker.get_width(),
                     box_.y2 - picker_margin - picker_scale * picker.get_height(), 0);
        glScalef(picker_scale, picker_scale, 1);
        gl_set_color(colour_keystone_face);
        picker.draw();
        glPopMatrix();
    }
    glPopMatrix();
}

void qvl_keystone2pivotcontrol::draw_position_page()
{
    glPushMatrix();
    // Measured from the pixel fields' width, which leaves them one margin from the right edge; the
    // spin control's row starts at the same left edge.
    const float left = box_.x2 - margin - pixel_x_field.get_width();
    glTranslatef(left, box_.y2 - margin - spin.get_height(), 0);
    gl_set_color(colour_keystone_face);
    spin.draw();
    spin.draw_outline();
    glTranslatef(spin_right, 0, 0);
    // Red marks the coordinate that the spin control acts on.
    gl_set_color(target == edit_u ? edited_red : colour_keystone_face);
    u_button.draw_framed();
    glTranslatef(coordinate_right, 0, 0);
    gl_set_color(target == edit_v ? edited_red : colour_keystone_face);
    v_button.draw_framed();
    // Returns to the left edge by undoing both moves to the right, 5 and 1.5; changing one of them
    // above means changing it here.
    glTranslatef(-spin_right - coordinate_right, 0, 0);
    for (qvl_intcontrol* field : {&pixel_x_field, &pixel_y_field}) {
        const bool shown = field == &pixel_x_field ? !x_list.empty() : !y_list.empty();
        if (!shown)
            continue;
        // Moves add up, and a field that is not shown makes none: with x not shared, the y field
        // moves up into the first row.
        glTranslatef(0, -margin - field->get_height(), 0);
        gl_set_color(colour_keystone_face);
        field->draw();
    }
    glPopMatrix();
}
