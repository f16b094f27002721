/*
 * Owns the texture, depth buffer and framebuffer that one view is drawn into. The constructor
 * makes them and the destructor gives them back, and both keep a count shared by all pictures,
 * which alive() reports.
 */
#include "keystone/qvl_scene3ds_picture.h"

#include "core/qvl_texturepool.h"

namespace {

size_t pictures_alive = 0;

} // namespace

qvl_scene3ds_picture::qvl_scene3ds_picture(const qvl_scene3ds_view& seen, int edge) : seen_(seen), edge_(edge)
{
    ++pictures_alive;
    texture_ = acquire_texture(edge, edge, texture_tag_kept, texture_kind_plain, GL_RGBA);
    glGenRenderbuffers(1, &depth_buffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_buffer_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, edge, edge);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    framebuffer_ = std::make_unique<qvl_framebufferobject>();
}

qvl_scene3ds_picture::~qvl_scene3ds_picture()
{
    --pictures_alive;
    // The framebuffer object goes first, so that it no longer exists when the texture and depth
    // buffer that bind_for_drawing attached to it are given back.
    framebuffer_.reset();
    release_texture(texture_);
    if (depth_buffer_ != 0)
        glDeleteRenderbuffers(1, &depth_buffer_);
}

void qvl_scene3ds_picture::bind_for_drawing()
{
    framebuffer_->bind();
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    framebuffer_->attach_texture(texture_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_buffer_);
    glViewport(0, 0, edge_, edge_);
}

size_t qvl_scene3ds_picture::alive()
{
    return pictures_alive;
}
