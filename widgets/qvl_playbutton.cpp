/*
 * Flips the playing flag on state 1 before the base class handles the event, and draws the
 * matching icon over the base button's face.
 */
#include "widgets/qvl_playbutton.h"

#include "widgets/qvl_icondraw.h"

void qvl_playbutton::on_mouse(qvl_mouseevent& event)
{
    if (event.state == 1)
        playing = !playing;
    qvl_button::on_mouse(event);
}

void qvl_playbutton::draw()
{
    qvl_button::draw();
    draw_icon(icon_black, box_, [this] {
        if (playing && !keep_play_icon)
            draw_icon_bar(box_, 0.25f, 0.75f);
        else
            draw_icon_triangles(box_, {{0.29, 0.8}, {0.79, 0.5}, {0.29, 0.2}});
    });
}
