/*
 * Configures number and button widgets in single calls and paints the backdrop of a grabber's side
 * page. The set-up calls fill in the control handed over and link it last; the painting call
 * issues immediate-mode geometry, so it needs a current GL context.
 */
#include "keystone/qvl_keystone2_controls.h"

#include "core/qvl_gldraw.h"
#include "widgets/qvl_widget.h"

#include "widgets/qvl_intcontrol.h"
#include "widgets/qvl_textbutton.h"

#include <GL/glew.h>

namespace {

const qvl_color grabber_page_fill{0.25f, 0.25f, 0.25f, 1};
const qvl_color grabber_page_edge{0.75f, 0.75f, 0.75f, 1};

} // namespace

void set_up_int_control(qvl_intcontrol& control, const wxString& label, int lowest, int highest, int value,
                        const qvl_ptr<qvl_widget>& owner, int link_id)
{
    control.caption_label = label;
    control.set_label(label);
    // The range has to stand before set_value, which limits the value to it.
    control.min_value = lowest;
    control.max_value = highest;
    control.step = 1;
    control.set_active_flag(true);
    control.set_value(value);
    if (link_id >= 0)
        control.link_to(owner, link_id);
}

void set_up_text_button(qvl_textbutton& button, const wxString& caption, float right_edge,
                        const qvl_ptr<qvl_widget>& owner, int link_id)
{
    button.set_text(caption);
    button.set_x2(right_edge);
    if (link_id >= 0)
        button.link_to(owner, link_id);
}

void draw_grabber_page_face(const qvl_floatrect& box)
{
    gl_set_color(grabber_page_fill);
    glRectf(box.x1, box.y1, box.x2, box.y2);
    // Drawn at the fill's own depth, the outline could lose the depth test against it.
    glTranslatef(0, 0, qvl_depth_step);
    gl_set_color(grabber_page_edge);
    glBegin(GL_LINE_LOOP);
    glVertex2f(box.x1, box.y1);
    glVertex2f(box.x2, box.y1);
    glVertex2f(box.x2, box.y2);
    glVertex2f(box.x1, box.y2);
    glEnd();
}
