/*
 * Keeps a scale and a shift that the user changes with a pad or a percent field. Mouse events only
 * record the press point and the mode; the change itself happens in draw, once per drawn frame
 * while the pad is held. Typed percentages come back through on_linked_value, and zooming writes
 * the new scale to the field.
 */
#include "widgets/qvl_zoompanctrl.h"

#include "core/qvl_utils.h"
#include "widgets/qvl_skin.h"

namespace {

const int32_t percent_min = 50;
const int32_t percent_max = 1000;
const int32_t percent_link = 0;
// Zoom per frame while the pointer is at least this far above the press, or
// farther than the second below it.
const int zoom_in_pixels = 4;
const int zoom_out_pixels = -3;
const float zoom_in_factor = 1.05f;
const float zoom_out_factor = 0.95f;
const float pan_per_pixel = 0.01f;

} // namespace

qvl_zoompanctrl::qvl_zoompanctrl()
{
    set_bbox(0, 0, 1, 2);
    percent_control.set_bbox(0, 0, 3.5f, 1);
    percent_control.min_value = percent_min;
    percent_control.max_value = percent_max;
    percent_control.step = 1;
    percent_control.caption_label = percent_control.caption_prefix = "%";
    percent_control.show_buttons = false;
    percent_control.link_to(qvl_ptr<qvl_widget>(this), percent_link);
    percent_control.set_value(100);
}

void qvl_zoompanctrl::apply_transform() const
{
    // Vertices are shifted first and then scaled, so at scale 2 a pan of 0.1 moves the view by
    // 0.2.
    glScaled(scale_x, scale_y, 1);
    glTranslated(pan_x, pan_y, 1);
}

void qvl_zoompanctrl::reset()
{
    pan_x = pan_y = 0;
    scale_x = scale_y = 1;
    percent_control.set_value(100);
}

void qvl_zoompanctrl::on_mouse(qvl_mouseevent& event)
{
    qvl_widget::on_mouse(event);
    // The target is told before the switch below acts, so on a double click its message goes out
    // ahead of the reset.
    if (const qvl_ptr<qvl_widget>& target = get_link_target())
        target->on_linked_value({static_cast<float>(get_link_id()), get_value(), static_cast<float>(event.state)});
    switch (event.state) {
    case qvl_mouse::press: {
        press_x = event.x;
        press_y = event.y;
        const qvl_floatrect pad = get_screen_rect();
        // Event y grows upwards: on a pad from 100 to 140 a press at 119 zooms and one at 120
        // pans.
        zoom_mode = press_y < static_cast<int32_t>(pad.y1 + (pad.y2 - pad.y1) * 0.5f);
        break;
    }
    case qvl_mouse::double_click:
        reset();
        break;
    default:
        break;
    }
}

void qvl_zoompanctrl::on_linked_value(const qvl_linkmessage& message)
{
    if (message.link_id != percent_link || message.state != qvl_intcontrol::value_changed_state)
        return;
    scale_x = scale_y = percent_control.get_int_value() * 0.01;
}

void qvl_zoompanctrl::draw()
{
    glTranslatef(0, 0, qvl_depth_step);
    percent_control.draw();
    glTranslatef(percent_control.get_width(), 0, qvl_depth_step);
    qvl_widget::draw();
    glPushMatrix();
    glTranslatef(box_.x1, box_.y1, qvl_depth_step);
    glScalef(get_width(), get_height(), 1);
    if (the_skin)
        the_skin->draw_pad();
    glPopMatrix();
    // Undoes the two translations made outside the push and pop, one depth step each, so the
    // caller's origin is unchanged.
    glTranslatef(-percent_control.get_width(), 0, -2 * qvl_depth_step);
    if (is_pressed())
        zoom_or_pan();
}

void qvl_zoompanctrl::zoom_or_pan()
{
    const wxPoint mouse = mouse_pos_pixels();
    const int dy = mouse.y - press_y;
    if (!zoom_mode) {
        // The offset is from the press point and is added again each frame: held 10 pixels to the
        // right, the pan grows by 0.1 per frame.
        pan_x += static_cast<float>(mouse.x - press_x) * pan_per_pixel;
        pan_y += static_cast<float>(dy) * pan_per_pixel;
        return;
    }
    if (dy >= zoom_in_pixels)
        scale_x *= zoom_in_factor;
    else if (dy < zoom_out_pixels)
        scale_x *= zoom_out_factor;
    scale_y = scale_x;
    // The cast drops the fraction: 1.05f lies just below 1.05, so one step up from scale 1 passes
    // 104.
    percent_control.set_value(static_cast<int32_t>(scale_x * 100));
}
