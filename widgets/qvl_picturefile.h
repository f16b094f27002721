#pragma once
// Pictures uploaded into GL textures: the skin atlas and the device map
// pictures (read through qvl_picture_reader).
#include "core/qvl_freeimage.h"

#include <GL/glew.h>
#include <wx/string.h>

#include <cstdint>

// Uploads the picture into the region from (0, 0) of the texture, clamped to
// the border and filtered linearly; leaves no texture bound.
void upload_picture(GLuint texture, FIBITMAP* picture);
