#pragma once
// Saves the pixel pack and unpack buffer bindings and binds them back at the
// end of the scope; used by media code that uploads through pixel buffers.
#include <GL/glew.h>

class qvl_pbo_guard {
public:
    // With unbind, both targets are bound to no buffer for the scope.
    explicit qvl_pbo_guard(bool unbind);
    ~qvl_pbo_guard();
    qvl_pbo_guard(const qvl_pbo_guard&) = delete;
    qvl_pbo_guard& operator=(const qvl_pbo_guard&) = delete;

private:
    GLint pack_buffer_ = 0;
    GLint unpack_buffer_ = 0;
};
