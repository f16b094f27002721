/*
 * Draws the button face and, over it, two diagonal strokes given as pairs of points in fractions
 * of the box.
 */
#include "widgets/qvl_deletebutton.h"

#include "widgets/qvl_icondraw.h"

void qvl_deletebutton::draw()
{
    qvl_button::draw();
    draw_icon(icon_white, box_, [this] {
        glEnable(GL_LINE_SMOOTH);
        glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
        draw_icon_lines(box_, {{0.2, 0.2}, {0.8, 0.8}, {0.2, 0.8}, {0.8, 0.2}});
        glHint(GL_LINE_SMOOTH_HINT, GL_FASTEST);
        glDisable(GL_LINE_SMOOTH);
    });
}
