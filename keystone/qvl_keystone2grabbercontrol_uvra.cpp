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
const float uvra_nearer = 0.01f;
const qvl_color uvra_face{0.25f, 0.25f, 0.25f, 1};
const qvl_color uvra_edge{0.75f, 0.75f, 0.75f, 1};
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
    if (selected.empty())
        return;
    settings.link_to(qvl_ptr<qvl_widget>(selected.front().get()), link_settings);
}

void qvl_keystone2grabbercontrol_uvra::draw()
{
    // The editor's side page has moved down by the page's height.
    glPushMatrix();
    glTranslatef(0, 0, uvra_nearer);
    gl_set_color(uvra_face);
    glRectf(box_.x1, box_.y1, box_.x2, box_.y2);
    glTranslatef(0, 0, uvra_nearer);
    gl_set_color(uvra_edge);
    glBegin(GL_LINE_LOOP);
    glVertex2f(box_.x1, box_.y1);
    glVertex2f(box_.x2, box_.y1);
    glVertex2f(box_.x2, box_.y2);
    glVertex2f(box_.x1, box_.y2);
    glEnd();
    glTranslatef(uvra_margin, box_.y2 - uvra_margin, uvra_nearer);
    glTranslatef(0, -(uvra_button_gap + settings.get_height()), 0);
    gl_set_color(uvra_button_face);
    settings.draw();
    glPopMatrix();
}
