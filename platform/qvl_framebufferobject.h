#pragma once
// A render target: one OpenGL framebuffer object to which a 2D texture is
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
    // Attaches level 0 of the texture as colour attachment 0 of the bound object.
    void attach_texture(GLuint texture) const;
    // Binds the window's framebuffer.
    static void unbind();

private:
    GLuint framebuffer_ = 0;
};
