#pragma once
// The milliseconds of a GL pass until the graphics card has finished it.
#include <GL/glew.h>

#include <chrono>
#include <functional>

inline double qvl_gl_timed_ms(const std::function<void()>& pass)
{
    const auto start = std::chrono::steady_clock::now();
    pass();
    glFinish();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}
