/*
 * Copies a picture's pixels into a texture whose storage already exists and sets how it is
 * sampled.
 */
#include "widgets/qvl_picturefile.h"

#include "core/qvl_pbo_guard.h"

void upload_picture(GLuint texture, FIBITMAP* picture)
{
    // With a pixel unpack buffer bound, GL would read the pixel pointer below as an offset into
    // that buffer.
    qvl_pbo_guard unbound_pixel_buffers(true);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    // The default minifying filter wants mipmaps, which are not made here; without this the
    // texture could count as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Replaces part of existing storage, so the texture must be allocated and at least as large as
    // the picture. The format reads four bytes per pixel, so the picture has to be 32 bits deep.
    // FreeImage stores the bottom row first, which matches GL's upward t axis.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(FreeImage_GetWidth(picture)),
                    static_cast<GLsizei>(FreeImage_GetHeight(picture)), GL_BGRA,
                    GL_UNSIGNED_INT_8_8_8_8_REV, FreeImage_GetBits(picture));
    glBindTexture(GL_TEXTURE_2D, 0);
}
