/*
 * Draws the inherited face, then one of four triangles picked by the stored direction.
 */
#include "widgets/qvl_arrowbutton.h"

#include "widgets/qvl_icondraw.h"

void qvl_arrowbutton::draw()
{
    qvl_button::draw();
    draw_icon(icon_black, box_, [this] {
        switch (direction) {
        case up:
            // The tip is at 0.7 and the base at 0.2, so y grows upward; down swaps the heights.
            draw_icon_triangles(box_, {{0.25, 0.2}, {0.5, 0.7}, {0.75, 0.2}});
            break;
        case down:
            draw_icon_triangles(box_, {{0.25, 0.7}, {0.5, 0.2}, {0.75, 0.7}});
            break;
        case right:
            draw_icon_triangles(box_, {{0.25, 0.2}, {0.25, 0.7}, {0.75, 0.5}});
            break;
        case left:
            draw_icon_triangles(box_, {{0.75, 0.2}, {0.75, 0.7}, {0.25, 0.5}});
            break;
        default:
            break;
        }
    });
}
