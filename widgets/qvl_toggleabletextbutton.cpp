/*
 * Joins both bases: the choice handles each mouse event first with the link detached, then the
 * text button handles it.
 */
#include "widgets/qvl_toggleabletextbutton.h"

#include "core/qvl_gldraw.h"

void qvl_toggleabletextbutton::on_mouse(qvl_mouseevent& event)
{
    with_link_detached([&] { qvl_choice::on_mouse(event); });
    qvl_textbutton::on_mouse(event);
}

void qvl_toggleabletextbutton::draw()
{
    if (get_value() > 0.5f) {
        const qvl_color c = current_gl_color();
        gl_set_color({c.r, 0, 0, c.a});
    }
    qvl_textbutton::draw();
}
