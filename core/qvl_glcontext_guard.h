#pragma once
// Makes the main canvas's OpenGL context current for OpenGL work outside the
// frame step (loading sets, opening media, compiling shaders).

class qvl_glcontext_guard {
public:
    // Does nothing while the main window or its canvas does not exist.
    qvl_glcontext_guard();
    qvl_glcontext_guard(const qvl_glcontext_guard&) = delete;
    qvl_glcontext_guard& operator=(const qvl_glcontext_guard&) = delete;
};
