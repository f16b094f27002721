/*
 * Asks GL for the binding at both ends of the scope, so a change by any code in between is found
 * and undone.
 */
#include "core/qvl_fbo_guard.h"

qvl_fbo_guard::qvl_fbo_guard(bool bind_window)
{
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer_);
    if (bind_window)
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

qvl_fbo_guard::~qvl_fbo_guard()
{
    GLint current = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &current);
    if (current != framebuffer_)
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer_));
}
