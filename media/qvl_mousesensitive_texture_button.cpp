/*
 * Shows a toggle button as pictures borrowed from the media manager. The constructor fetches a
 * medium per state, and draw picks one each time, lays it over the base class's own drawing and
 * then undoes its two depth steps.
 */
#include "media/qvl_mousesensitive_texture_button.h"

#include "core/qvl_gldraw.h"
#include "core/qvl_utils.h"
#include "media/qvl_cached_media.h"
#include "media/qvl_mediamanager.h"
#include "widgets/qvl_texture_quad.h"

namespace {


} // namespace

qvl_mousesensitive_texture_button::qvl_mousesensitive_texture_button(const wxString& normal,
                                                                     const wxString& hover, const wxString& on)
    : normal_media(open_picture(normal)), hover_media(open_picture(hover)), on_media(open_picture(on))
{
}

qvl_cached_media* qvl_mousesensitive_texture_button::open_picture(const wxString& name)
{
    // Without a media manager the pointers stay null, and draw then stops before it changes the
    // matrix.
    return the_media_manager ? the_media_manager->open_media(name, false, false) : nullptr;
}

void qvl_mousesensitive_texture_button::construct_one_texture(const wxString& picture)
{
    normal_media = hover_media = on_media = open_picture(picture);
}

void qvl_mousesensitive_texture_button::draw()
{
    GLuint texture = 0;
    shown_media = normal_media;
    if (!normal_media)
        return;
    glTranslatef(0, 0, qvl_depth_step);
    gl_set_color(ui_palette[8]);
    qvl_button::draw();
    if (is_mouse_inside() && hover_media)
        shown_media = hover_media;
    // Tested after the hover picture, so that the on picture replaces it.
    if (get_value() > 0.5f && on_media)
        shown_media = on_media;
    shown_media->get_texture(texture, nullptr, 0);
    // The picture fills only part of its power-of-two texture: 640 pixels in a side of 1024 give u
    // = 0.625, which keeps the unused rest out of the quad.
    const float u = static_cast<float>(shown_media->picture_width()) / next_pow2_float(shown_media->picture_width());
    const float v =
        static_cast<float>(shown_media->picture_height()) / next_pow2_float(shown_media->picture_height());
    glTranslatef(0, 0, qvl_depth_step);
    gl_set_color(ui_palette[11]);
    glBindTexture(GL_TEXTURE_2D, texture);
    draw_texture_quad(box_.x1, box_.y1, box_.x2, box_.y2, u, v);
    glTranslatef(0, 0, -2 * qvl_depth_step);
}
