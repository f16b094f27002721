#include "widgets/qvl_picturefile.h"

#include "core/qvl_pbo_guard.h"

qvl_freeimage_bitmap load_32_bit_picture(const wxString& path)
{
    const wxCharBuffer file = path.fn_str();
    const FREE_IMAGE_FORMAT format = FreeImage_GetFIFFromFilename(file);
    if (format == FIF_UNKNOWN)
        return nullptr;
    const qvl_freeimage_bitmap picture(FreeImage_Load(format, file));
    if (!picture)
        return nullptr;
    qvl_freeimage_bitmap converted(FreeImage_ConvertTo32Bits(picture.get()));
    if (!converted || !FreeImage_HasPixels(converted.get()) || !FreeImage_GetBits(converted.get()))
        return nullptr;
    return converted;
}

bool stated_picture_size(const wxString& path, FREE_IMAGE_FORMAT format, int64_t& width, int64_t& height)
{
    if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsNoPixels(format))
        return false;
    const qvl_freeimage_bitmap header(FreeImage_Load(format, path.fn_str(), FIF_LOAD_NOPIXELS));
    if (!header)
        return false;
    width = FreeImage_GetWidth(header.get());
    height = FreeImage_GetHeight(header.get());
    return true;
}

void upload_picture(GLuint texture, FIBITMAP* picture)
{
    qvl_pbo_guard unbound_pixel_buffers(true);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(FreeImage_GetWidth(picture)),
                    static_cast<GLsizei>(FreeImage_GetHeight(picture)), GL_BGRA,
                    GL_UNSIGNED_INT_8_8_8_8_REV, FreeImage_GetBits(picture));
    glBindTexture(GL_TEXTURE_2D, 0);
}
