/*
 * The constructor records and pushes the state, the destructor restores it in the order the pieces
 * depend on each other. Guards may nest as far as OpenGL's stacks allow.
 */
#include "core/qvl_glstate_guard.h"

#include "core/qvl_glstate.h"

namespace {

void push_identity(GLenum mode)
{
    glMatrixMode(mode);
    glPushMatrix();
    glLoadIdentity();
}

void pop_matrix(GLenum mode)
{
    glMatrixMode(mode);
    glPopMatrix();
}

} // namespace

qvl_glstate_guard::qvl_glstate_guard()
{
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_framebuffer_);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_framebuffer_);
    glGetIntegerv(GL_DRAW_BUFFER, &draw_buffer_);
    glGetIntegerv(GL_READ_BUFFER, &read_buffer_);
    glPushAttrib(all_attribute_groups);
    push_identity(GL_PROJECTION);
    push_identity(GL_MODELVIEW);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
}

qvl_glstate_guard::~qvl_glstate_guard()
{
    // The draw and read buffer settings belong to the bound framebuffer, so binding comes first.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw_framebuffer_));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read_framebuffer_));
    glDrawBuffer(static_cast<GLenum>(draw_buffer_));
    glReadBuffer(static_cast<GLenum>(read_buffer_));
    pop_matrix(GL_MODELVIEW);
    pop_matrix(GL_PROJECTION);
    // Last, because popping the attributes also restores the matrix mode, which pop_matrix
    // changes.
    glPopAttrib();
}
