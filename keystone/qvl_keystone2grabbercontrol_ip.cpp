/*
 * Shows two buttons stacked from the top of the page and points them at a network grabber. The
 * constructor links them to the page as a first target; set_elements then moves both links to the
 * grabber found in the selection. The link ids are the grabber's own constants, so the grabber can
 * tell the two reports apart and this class needs no handling of its own.
 */
#include "keystone/qvl_keystone2grabbercontrol_ip.h"

#include "core/qvl_gldraw.h"
#include "keystone/qvl_keystone2_controls.h"
#include "keystone/qvl_keystone2grabber_ipsink.h"

#include <GL/glew.h>
#include <wx/intl.h>

namespace {

const float ip_box_right = 17.25f;
const float ip_box_top = 5;
const float ip_button_right = 12;
const float ip_margin = 0.5f;
const float ip_button_gap = 0.05f;
const qvl_color ip_button_face{0.35f, 0.35f, 0.35f, 1};

} // namespace

qvl_keystone2grabbercontrol_ip::qvl_keystone2grabbercontrol_ip()
{
    set_bbox(0, 0, ip_box_right, ip_box_top);
    const qvl_ptr<qvl_widget> self(this);
    set_up_text_button(make_sdp, _("Make SDP file"), ip_button_right, self,
                       qvl_keystone2grabber_ipsink::link_save_sdp);
    make_sdp.set_label(_("Create SDP file, copy to connected system, open with VLC"));
    set_up_text_button(open_settings, _("Open settings dialog"), ip_button_right, self,
                       qvl_keystone2grabber_ipsink::link_settings);
}

void qvl_keystone2grabbercontrol_ip::set_elements(const std::vector<qvl_ptr<qvl_keystone2element>>& selected)
{
    qvl_keystone2elementcontrol::set_elements(selected);
    const qvl_ptr<qvl_widget> grabber(
        qvl_keystone2element::first_of_type(selected, qvl_keystone2element::type_grabber_ip));
    if (!grabber)
        return;
    make_sdp.link_to(grabber, qvl_keystone2grabber_ipsink::link_save_sdp);
    open_settings.link_to(grabber, qvl_keystone2grabber_ipsink::link_settings);
}

void qvl_keystone2grabbercontrol_ip::draw()
{
    glPushMatrix();
    glTranslatef(0, 0, qvl_depth_step);
    draw_grabber_page_face(box_);
    // This second depth step sets the buttons apart from the face, which would otherwise lie at
    // the same depth. The origin starts at height 5 - 0.5 = 4.5; the loop moves it down by the gap
    // and the button's height before drawing, and the moves add up, so the second button lands
    // below the first.
    glTranslatef(ip_margin, box_.y2 - ip_margin, qvl_depth_step);
    for (qvl_textbutton* button : {&make_sdp, &open_settings}) {
        glTranslatef(0, -(ip_button_gap + button->get_height()), 0);
        gl_set_color(ip_button_face);
        button->draw();
    }
    glPopMatrix();
}
