/*
 * Paints the ordinary button first, so that the two triangles land on its face.
 */
#include "widgets/qvl_skiptonextbutton.h"

#include "widgets/qvl_icondraw.h"

void qvl_skiptonextbutton::draw()
{
    qvl_button::draw();
    draw_icon(icon_black, box_, [this] {
        draw_icon_triangles(box_, {{0.15, 0.8}, {0.5, 0.5}, {0.15, 0.2}, {0.5, 0.8}, {0.85, 0.5}, {0.5, 0.2}});
    });
}
