/*
 * Adds a paused flag to a button, toggled by a release or by a value of 1. In both cases the
 * button's own handling runs before the toggle.
 */
#include "widgets/qvl_pausebutton.h"

#include "widgets/qvl_icondraw.h"

void qvl_pausebutton::on_mouse(qvl_mouseevent& event)
{
    qvl_button::on_mouse(event);
    if (event.state == 1)
        paused = !paused;
}

void qvl_pausebutton::set_value(float value)
{
    qvl_button::set_value(value);
    // Looks at the value as stored, not at the argument. It does not compare with the previous
    // value, so setting 1 twice toggles twice and ends where it began.
    if (get_value() == 1.0f)
        paused = !paused;
}

void qvl_pausebutton::draw()
{
    qvl_button::draw();
    draw_icon(paused ? icon_red : icon_black, box_, [this] {
        draw_icon_bar(box_, 0.2f, 0.4f);
        draw_icon_bar(box_, 0.6f, 0.8f);
    });
}
