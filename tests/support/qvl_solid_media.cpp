/*
 * Fills one pool texture at construction and hands out that same texture for every frame and
 * consumer until the destructor gives it back. Construction makes OpenGL calls, so it needs a
 * current context.
 */
#include "tests/support/qvl_solid_media.h"

#include "core/qvl_texturepool.h"

#include <vector>

qvl_solid_media::qvl_solid_media(int width, int height, std::array<uint8_t, 4> colour)
{
    this->width = static_cast<uint32_t>(width);
    this->height = static_cast<uint32_t>(height);
    texture_ = acquire_texture(width, height, texture_tag_kept, texture_kind_plain, GL_RGBA);
    // One four-byte element a pixel, which matches the RGBA byte upload below.
    const std::vector<std::array<uint8_t, 4>> pixels(static_cast<size_t>(width) * height, colour);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
}

qvl_solid_media::~qvl_solid_media()
{
    release_texture(texture_);
}

void qvl_solid_media::get_texture(GLuint& texture, qvl_clip*, uint32_t)
{
    texture = texture_;
}
