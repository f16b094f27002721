/*
 * Remembers both pixel buffer bindings while a scope lasts, so constructor and destructor need the
 * same GL context current.
 */
#include "core/qvl_pbo_guard.h"

namespace {

void bind_pixel_buffers(GLuint pack, GLuint unpack)
{
    glBindBuffer(GL_PIXEL_PACK_BUFFER, pack);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, unpack);
}

} // namespace

qvl_pbo_guard::qvl_pbo_guard(bool unbind)
{
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &pack_buffer_);
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpack_buffer_);
    // With a buffer bound, GL reads pixel pointers as offsets into it.
    if (unbind)
        bind_pixel_buffers(0, 0);
}

qvl_pbo_guard::~qvl_pbo_guard()
{
    bind_pixel_buffers(static_cast<GLuint>(pack_buffer_), static_cast<GLuint>(unpack_buffer_));
}
