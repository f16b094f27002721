#pragma once
// A render target: one OpenGL framebuffer object to which a texture is
// attached as colour attachment 0. Needs a current OpenGL context for its
// whole life.
#include <GL/glew.h>

class qvl_framebufferobject {
public:
    qvl_framebufferobject();
    ~qvl_framebufferobject();
    qvl_framebufferobject(const qvl_framebufferobject&) = delete;
    qvl_framebufferobject& operator=(const qvl_framebufferobject&) = delete;

    void bind() const;
    // Attaches level 0 of the texture (2D, or of the target) as colour
    // attachment 0 of the bound object.
    void attach_texture(GLuint texture, GLenum target = GL_TEXTURE_2D) const;
    // Binds the window's framebuffer.
    static void unbind();

private:
    GLuint framebuffer_ = 0;
};
