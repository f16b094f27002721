/*
 * Fills the box in the current colour, outlines it and lays the texture one depth step above. The
 * fill calls qvl_widget::draw directly, which also records the hit area; the class's own draw is
 * empty and records none.
 */
#include "widgets/qvl_texturedbutton.h"

#include "core/qvl_gldraw.h"
#include "widgets/qvl_texture_quad.h"

namespace {

const float texture_inset = 0.1f;

} // namespace

void qvl_texturedbutton::draw_texture(GLuint texture, float u, float v)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    draw_bound_texture(u, v);
}

void qvl_texturedbutton::draw_bound_texture(float u, float v)
{
    qvl_widget::draw();
    gl_set_color(ui_palette[11]);
    draw_outline();
    // The texture in its own colours, whatever colour the outline left.
    gl_set_color(ui_palette[11]);
    glTranslatef(0, 0, qvl_depth_step);
    draw_texture_quad(box_.x1 + texture_inset, box_.y1 + texture_inset, box_.x2 - texture_inset,
                      box_.y2 - texture_inset, u, v);
    glTranslatef(0, 0, -qvl_depth_step);
}
