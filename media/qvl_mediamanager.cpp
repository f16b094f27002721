#include "media/qvl_mediamanager.h"

#include "app/qvl_glcontext_guard.h"
#include "app/qvl_log.h"
#include "app/qvl_pbo_guard.h"
#include "app/qvl_settings.h"
#include "app/qvl_utils.h"

#include <algorithm>
#include <new>
#include <vector>

qvl_mediamanager* the_media_manager = nullptr;

namespace {

// Bytes of a compressed image: 8 per 4 x 4 block for DXT1, 16 for DXT5.
GLsizei dxt_image_size(GLsizei width, GLsizei height, GLenum format)
{
    const GLsizei blocks = ((width + 3) / 4) * ((height + 3) / 4);
    return format == GL_COMPRESSED_RGB_S3TC_DXT1_EXT ? std::max<GLsizei>(8, blocks * 8)
                                                     : std::max<GLsizei>(16, blocks * 16);
}

GLint texture_filter()
{
    qvl_use<qvl_settings> settings;
    return settings->get_int("/performance/", "perf_render_nearest_or_linear", 0) == 0 ? GL_LINEAR
                                                                                       : GL_NEAREST;
}

void set_texture_parameters()
{
    const GLint filter = texture_filter();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    const GLfloat border[4] = {0, 0, 0, 0};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
}

void define_compressed_storage(GLsizei width, GLsizei height, GLenum format,
                               const std::vector<unsigned char>& zeros)
{
    glCompressedTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0,
                           dxt_image_size(width, height, format), zeros.data());
}

void define_storage(GLsizei width, GLsizei height, int kind, GLenum format,
                    const std::vector<unsigned char>& zeros)
{
    switch (kind) {
    case texture_kind_dxt1:
        define_compressed_storage(width, height, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, zeros);
        break;
    case texture_kind_dxt5:
        define_compressed_storage(width, height, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, zeros);
        break;
    case texture_kind_plain: {
        const bool three_channels = format == GL_RGB || format == GL_BGR;
        glTexImage2D(GL_TEXTURE_2D, 0, three_channels ? GL_RGB8 : GL_RGBA8, width, height, 0,
                     GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, zeros.data());
        break;
    }
    default:
        break;
    }
}

// A zeroed buffer of four bytes per texel, large enough for every kind.
bool make_zeros(std::vector<unsigned char>& zeros, GLsizei width, GLsizei height)
{
    try {
        zeros.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
        return true;
    } catch (const std::bad_alloc&) {
        QVL_ERROR("maketexture: memory allocation error");
        return false;
    }
}

GLuint create_gl_texture(GLsizei width, GLsizei height, int kind, GLenum format)
{
    qvl_pbo_guard unbound_pixel_buffers(true);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    set_texture_parameters();
    std::vector<unsigned char> zeros;
    if (make_zeros(zeros, width, height))
        define_storage(width, height, kind, format, zeros);
    if (!glIsTexture(texture))
        QVL_ERROR("Could not create texture - probably texture memory too low");
    return texture;
}

} // namespace

qvl_mediamanager::qvl_mediamanager()
{
    the_media_manager = this;
}

qvl_mediamanager::~qvl_mediamanager()
{
    the_media_manager = nullptr;
}

qvl_cached_media* qvl_mediamanager::open_media(const wxString&, bool, bool)
{
    return nullptr;
}

GLuint acquire_texture(int width, int height, int, int kind, GLenum format)
{
    qvl_glcontext_guard context;
    const auto rounded = [](int size) {
        return static_cast<GLsizei>(next_pow2(static_cast<uint32_t>(std::max(size, 1))));
    };
    return create_gl_texture(rounded(width), rounded(height), kind, format);
}
