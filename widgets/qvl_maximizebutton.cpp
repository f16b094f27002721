/*
 * Draws the button's face, then a frame set in by a sixth of the box on each side, split into
 * three calls so that only the top line is thick.
 */
#include "widgets/qvl_maximizebutton.h"

#include "widgets/qvl_icondraw.h"

namespace {

const double inset = 1.0 / 6;
const float top_line_width = 2;

} // namespace

void qvl_maximizebutton::draw()
{
    qvl_button::draw();
    draw_icon(icon_white, box_, [this] {
        const wxRealPoint bottom_left(inset, inset);
        const wxRealPoint top_left(inset, 1 - inset);
        const wxRealPoint top_right(1 - inset, 1 - inset);
        const wxRealPoint bottom_right(1 - inset, inset);
        draw_icon_lines(box_, {bottom_left, top_left});
        glLineWidth(top_line_width);
        draw_icon_lines(box_, {top_left, top_right});
        // Line width is GL state that outlasts this call, so without the reset the remaining sides
        // and later lines would be thick too.
        glLineWidth(1);
        draw_icon_lines(box_, {top_right, bottom_right, bottom_right, bottom_left});
    });
}
