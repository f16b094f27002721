/*
 * Shows a single button and points it at a UVRA grabber from the selection. The constructor links
 * it to the page, and set_elements moves the link to the grabber under the same id, so later
 * reports bypass the page.
 */
#include "keystone/qvl_keystone2grabbercontrol_uvra.h"

#include "core/qvl_gldraw.h"
#include "keystone/qvl_keystone2_controls.h"

#include <GL/glew.h>
#include <wx/intl.h>

namespace {

const qvl_floatrect uvra_control_box{0, 0, 17.25f, 7};
const float uvra_button_right = 12;
const float uvra_margin = 0.5f;
const float uvra_button_gap = 0.05f;
const qvl_color uvra_button_face{0.35f, 0.35f, 0.35f, 1};

} // namespace

qvl_keystone2grabbercontrol_uvra::qvl_keystone2grabbercontrol_uvra()
{
    set_bbox(uvra_control_box.x1, uvra_control_box.y1, uvra_control_box.x2, uvra_control_box.y2);
    set_up_text_button(settings, _("Open settings dialog"), uvra_button_right, qvl_ptr<qvl_widget>(this),
                       link_settings);
}

void qvl_keystone2grabbercontrol_uvra::set_elements(const std::vector<qvl_ptr<qvl_keystone2element>>& selected)
{
    qvl_keystone2elementcontrol::set_elements(selected);
    // The typed pointer is turned into a widget pointer because link_to takes its target as a
    // widget.
    const qvl_ptr<qvl_widget> grabber(
        qvl_keystone2element::first_of_type(selected, qvl_keystone2element::type_grabber_uvra));
    if (grabber)
        settings.link_to(grabber, link_settings);
}

void qvl_keystone2grabbercontrol_uvra::draw()
{
    // The editor's side page has moved down by the page's height.
    glPushMatrix();
    glTranslatef(0, 0, qvl_depth_step);
    draw_grabber_page_face(box_);
    glTranslatef(uvra_margin, box_.y2 - uvra_margin, qvl_depth_step);
    // The button's origin ends up at 7 - 0.5 - 0.05 minus its height, so a taller button grows
    // downwards from the top margin.
    glTranslatef(0, -(uvra_button_gap + settings.get_height()), 0);
    gl_set_color(uvra_button_face);
    settings.draw();
    glPopMatrix();
}
