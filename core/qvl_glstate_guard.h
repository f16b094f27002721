#pragma once
// Saves the OpenGL state for drawing into another target (track mixer, output
// stage, previews, grabbers): all attribute groups, the draw and read buffer
// with the framebuffers they belong to, the projection and model-view
// matrices. Inside the scope both matrices start as identity, the texture
// matrix is identity (reset, not restored) and the matrix mode is the texture
// mode. The framebuffers are bound again before the buffers are set back, so
// a scope that binds a framebuffer object of its own may leave it bound.
#include <GL/glew.h>

class qvl_glstate_guard {
public:
    qvl_glstate_guard();
    ~qvl_glstate_guard();
    qvl_glstate_guard(const qvl_glstate_guard&) = delete;
    qvl_glstate_guard& operator=(const qvl_glstate_guard&) = delete;

private:
    GLint draw_framebuffer_ = 0;
    GLint read_framebuffer_ = 0;
    GLint draw_buffer_ = 0;
    GLint read_buffer_ = 0;
};
