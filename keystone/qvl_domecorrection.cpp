#include "keystone/qvl_domecorrection.h"

#include "core/qvl_gldraw.h"
#include "core/qvl_shell.h"
#include "keystone/qvl_keystone2.h"

#include <GL/glew.h>

bool draw_dome_correction(const qvl_keystone2& editor)
{
    int width = 1;
    int height = 1;
    current_render_size(width, height);
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_RECTANGLE);
    glBindTexture(GL_TEXTURE_RECTANGLE, editor.canvas_texture());
    glColor4f(1, 1, 1, 1);
    draw_multitex_quad(1, static_cast<float>(width), static_cast<float>(height), 0, 1);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    glPopAttrib();
    return true;
}
