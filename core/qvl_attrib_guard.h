#pragma once
// Pushes every OpenGL attribute group; at the end of the scope pops them and
// resets the state that drawing code expects (gl_pop_and_reset_state). Used
// around each layer's drawing and around the widget drawing pass.

class qvl_attrib_guard {
public:
    qvl_attrib_guard();
    ~qvl_attrib_guard();
    qvl_attrib_guard(const qvl_attrib_guard&) = delete;
    qvl_attrib_guard& operator=(const qvl_attrib_guard&) = delete;
};
