/*
 * Draws the inherited button face first and the icon line over it.
 */
#include "widgets/qvl_minimizebutton.h"

#include "widgets/qvl_icondraw.h"

void qvl_minimizebutton::draw()
{
    qvl_button::draw();
    draw_icon(icon_white, box_, [this] { draw_icon_lines(box_, {{0.2, 0.2}, {0.8, 0.2}}); });
}
