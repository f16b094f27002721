/*
 * Brings OpenGL back to the defaults that drawing code expects. gl_pop_and_reset_state needs an
 * earlier push of the attributes and sets its defaults after the pop, which would otherwise
 * overwrite them.
 */
#include "core/qvl_glstate.h"

#include "core/qvl_gldraw.h"

namespace {

int highest_texture_unit()
{
    // Asked once and kept, but asked again while the result is 0 or below. Eight coordinate sets
    // give unit 7.
    static int highest = 0;
    if (highest <= 0) {
        GLint coordinates = 0;
        glGetIntegerv(GL_MAX_TEXTURE_COORDS, &coordinates);
        highest = coordinates - 1;
    }
    return highest;
}

GLint bound_framebuffer(GLenum binding)
{
    GLint framebuffer = 0;
    glGetIntegerv(binding, &framebuffer);
    return framebuffer;
}

// GL_BACK names a buffer of the window only; on a framebuffer object it
// would be an error that changes nothing.
void window_buffers_to_back()
{
    if (bound_framebuffer(GL_DRAW_FRAMEBUFFER_BINDING) == 0)
        glDrawBuffer(GL_BACK);
    if (bound_framebuffer(GL_READ_FRAMEBUFFER_BINDING) == 0)
        glReadBuffer(GL_BACK);
}

} // namespace

void gl_pop_and_reset_state()
{
    glPopAttrib();
    glUseProgram(0);
    gl_set_color(ui_palette[8]);
    glHint(GL_LINE_SMOOTH_HINT, GL_FASTEST);
    reset_texture_units();
    window_buffers_to_back();
}

void reset_texture_units()
{
    // The matrix mode holds for all units, while each unit has its own texture matrix, hence the
    // glLoadIdentity inside the loop.
    glMatrixMode(GL_TEXTURE);
    for (int unit = highest_texture_unit(); unit >= 0; --unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_RECTANGLE);
        glLoadIdentity();
    }
    glActiveTexture(GL_TEXTURE0);
    glMatrixMode(GL_MODELVIEW);
}
