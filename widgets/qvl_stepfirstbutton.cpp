/*
 * Draws the inherited button face first, then a left-pointing triangle and two bars over it.
 */
#include "widgets/qvl_stepfirstbutton.h"

#include "widgets/qvl_icondraw.h"

void qvl_stepfirstbutton::draw()
{
    qvl_button::draw();
    draw_icon(icon_black, box_, [this] {
        draw_icon_triangles(box_, {{0.75, 0.8}, {0.25, 0.5}, {0.75, 0.2}});
        draw_icon_bar(box_, 0.16f, 0.25f);
        draw_icon_bar(box_, 0.05f, 0.14f);
    });
}
