/*
 * Draws a preload place in one of two ways, opened at fixed pixel places or closed with a sliding
 * button, and runs the slide between them. Each draw advances the slide and gives the button its
 * box before choosing the way. Clicks arrive as link messages from the picture button and only
 * turn the slide's direction; the movement itself happens in later draws.
 */
#include "mixer/qvl_animatedpreloadplace.h"

#include "core/qvl_gldraw.h"
#include "core/qvl_globals.h"
#include "core/qvl_resources.h"
#include "core/qvl_scissor_guard.h"
#include "media/qvl_mousesensitive_texture_button.h"
#include "mixer/qvl_preloadbutton.h"
#include "mixer/qvl_preloadclip.h"
#include "widgets/qvl_widgetregistry.h"

namespace {

const char* const default_pictures = "skin/recast/video";
const float slide_speed = 0.12f;
const float picture_button_size = 0.64f;
// The shut and the open box of the sliding button.
const qvl_floatrect shut_box{0, 0, 4, 0};
const qvl_floatrect open_box{0, 0, 4, 4};
// Opened: where the button and the clip sit, in pixels of the main canvas
// (y from the vertical middle).
const float opened_button_x = 10;
const float opened_button_y = -30;
const float opened_button_width = 620;
const float opened_button_height = 390;
const float opened_clip_x = 20;
const float opened_clip_y = -20;
const float opened_clip_side = 300;
const float picture_width_pixels = 200;
const float picture_height_pixels = 32;

} // namespace

qvl_animatedpreloadplace::qvl_animatedpreloadplace(int number)
    : qvl_animatedpreloadplace(number, resource_path(default_pictures))
{
}

qvl_animatedpreloadplace::qvl_animatedpreloadplace(int number, const wxString& picture_prefix)
    : qvl_preloadspacebase(number),
      picture_button_(new qvl_mousesensitive_texture_button(picture_prefix + "A.jpg", picture_prefix + "B.jpg",
                                                            picture_prefix + "C.jpg"))
{
    // The slide begins at its open end with the direction already towards the shut one, so the
    // place starts closing without a click.
    slide_.from = shut_box;
    slide_.to = open_box;
    slide_.current = open_box;
    slide_.position = 1;
    slide_.direction = -1;
    slide_.speed = slide_speed;
    picture_button_->set_x2(picture_button_size);
    picture_button_->set_y2(picture_button_size);
    // The link id lets on_linked_value tell this button's messages from those the base class
    // handles.
    picture_button_->link_to(qvl_ptr<qvl_widget>(this), link_picture);
}

qvl_animatedpreloadplace::~qvl_animatedpreloadplace()
{
    qvl_widgetregistry::give_back(picture_button_);
}

float qvl_animatedpreloadplace::get_cell_width() const
{
    return button().get_width();
}

float qvl_animatedpreloadplace::get_cell_height() const
{
    // The height follows the slide, so the cell grows and shrinks while the button moves.
    return picture_button_->get_height() + button().get_height();
}

void qvl_animatedpreloadplace::on_linked_value(const qvl_linkmessage& message)
{
    qvl_preloadspacebase::on_linked_value(message);
    if (static_cast<int>(message.link_id) != link_picture || static_cast<int>(message.state) != qvl_mouse::release)
        return;
    // The direction turns only at exactly 0 or 1. A click while the slide is under way changes
    // nothing.
    if (slide_.position == 0)
        slide_.direction = 1;
    else if (slide_.position == 1)
        slide_.direction = -1;
}

void qvl_animatedpreloadplace::draw()
{
    // The box is set anew on every draw, which also undoes the pixel placing of an opened place
    // once it is closed.
    const qvl_floatrect box = animate_rect_step(slide_, slide_.position);
    button().set_bbox(box.x1, box.y1, box.x2, box.y2);
    if (is_opened())
        draw_opened_at_pixels();
    else
        draw_closed();
}

void qvl_animatedpreloadplace::draw_opened_at_pixels()
{
    // On a canvas 1000 pixels high the middle is 500, so the button is placed at y 470 and the
    // clip at y 480.
    const float middle = static_cast<float>(canvas_height) / 2;
    glPushMatrix();
    button().place_at_pixels(opened_button_width, opened_button_height, opened_button_x, middle + opened_button_y);
    button().draw_framed();
    clip().place_at_pixels(opened_clip_side, opened_clip_side, opened_clip_x, middle + opened_clip_y);
    clip().draw_opened();
    glPopMatrix();
}

void qvl_animatedpreloadplace::draw_closed()
{
    glPushMatrix();
    // The origin moves down by the whole cell height. The button's upper edge therefore stays put
    // while its height grows downwards.
    glTranslatef(0, -(picture_button_->get_height() + button().get_height()), 0);
    button().draw_framed();
    // The inner matrix keeps the picture button's pixel scaling away from the clip drawn after it.
    glPushMatrix();
    picture_button_->scale_to_pixels(picture_width_pixels, picture_height_pixels);
    picture_button_->draw();
    glPopMatrix();
    if (button().get_height() > 0) {
        // The clip shows only inside the slid-out button.
        const qvl_floatrect screen = button().get_screen_rect();
        // The guard clips until the end of this block, so it covers the clip's drawing and nothing
        // later.
        const auto clip_guard = qvl_scissor_guard::clip_to_rect(screen.x1, screen.y1, screen.x2, screen.y2);
        clip().draw_small();
    }
    glPopMatrix();
}
