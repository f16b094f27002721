/*
 * Ties one OpenGL framebuffer object to the life of its owner; attaching acts on whichever
 * framebuffer is bound at that moment, so bind must come before attach_texture.
 */
#include "platform/qvl_framebufferobject.h"

qvl_framebufferobject::qvl_framebufferobject()
{
    glGenFramebuffers(1, &framebuffer_);
}

qvl_framebufferobject::~qvl_framebufferobject()
{
    glDeleteFramebuffers(1, &framebuffer_);
}

void qvl_framebufferobject::bind() const
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
}

void qvl_framebufferobject::attach_texture(GLuint texture, GLenum target) const
{
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, texture, 0);
}

void qvl_framebufferobject::unbind()
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}
