#pragma once
// Pictures read with the image library and uploaded into GL textures: the
// skin atlas and the device map pictures.
#include "core/qvl_freeimage.h"

#include <GL/glew.h>
#include <wx/string.h>

#include <cstdint>
#include <memory>

struct qvl_freeimage_unloader {
    void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};
using qvl_freeimage_bitmap = std::unique_ptr<FIBITMAP, qvl_freeimage_unloader>;

// The picture in 32 bits per pixel (B, G, R, A bytes, bottom row first), or
// none; the format is taken from the file name's extension.
qvl_freeimage_bitmap load_32_bit_picture(const wxString& path);

// The size the picture file of the format states, read from its header
// without decoding a pixel; false when the format cannot be read that way
// or the header cannot be read.
bool stated_picture_size(const wxString& path, FREE_IMAGE_FORMAT format, int64_t& width, int64_t& height);

// Uploads the picture into the region from (0, 0) of the texture, clamped to
// the border and filtered linearly; leaves no texture bound.
void upload_picture(GLuint texture, FIBITMAP* picture);
