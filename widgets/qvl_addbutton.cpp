/*
 * Draws the inherited face first, so the two strokes lie over it.
 */
#include "widgets/qvl_addbutton.h"

#include "widgets/qvl_icondraw.h"

void qvl_addbutton::draw()
{
    qvl_button::draw();
    draw_icon(icon_white, box_, [this] { draw_icon_lines(box_, {{0.5, 0.2}, {0.5, 0.8}, {0.2, 0.5}, {0.8, 0.5}}); });
}
