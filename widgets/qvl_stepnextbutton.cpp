/*
 * Draws the inherited button face, then a right-pointing triangle and its bar over it.
 */
#include "widgets/qvl_stepnextbutton.h"

#include "widgets/qvl_icondraw.h"

void qvl_stepnextbutton::draw()
{
    qvl_button::draw();
    draw_icon(icon_black, box_, [this] {
        draw_icon_triangles(box_, {{0.2, 0.8}, {0.75, 0.5}, {0.2, 0.2}});
        draw_icon_bar(box_, 0.75f, 0.85f);
    });
}
