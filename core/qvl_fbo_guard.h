#pragma once
// Saves the framebuffer binding and binds it back at the end of the scope
// when it changed meanwhile (no binding call otherwise).
#include <GL/glew.h>

class qvl_fbo_guard {
public:
    // With bind_window, the window's framebuffer is bound for the scope.
    explicit qvl_fbo_guard(bool bind_window);
    ~qvl_fbo_guard();
    qvl_fbo_guard(const qvl_fbo_guard&) = delete;
    qvl_fbo_guard& operator=(const qvl_fbo_guard&) = delete;

private:
    GLint framebuffer_ = 0;
};
