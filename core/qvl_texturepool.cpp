#include "core/qvl_texturepool.h"

#include "core/qvl_glcontext_guard.h"
#include "core/qvl_globals.h"
#include "core/qvl_kept_memory.h"
#include "core/qvl_log.h"
#include "core/qvl_pbo_guard.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "core/qvl_texture_maker.h"
#include "core/qvl_utils.h"

#include <algorithm>
#include <map>
#include <cstdlib>
#include <memory>
#include <mutex>

int64_t texture_bytes = 0;
bool texture_not_resident = false;
GLuint black_texture = 0;

namespace {

using texture_map = std::map<GLuint, qvl_textureinfo*>;

std::map<GLuint, std::unique_ptr<qvl_textureinfo>> all_textures;
texture_map used_textures;
texture_map free_textures;
int64_t frame_round = 0;

int bytes_per_texel(int format)
{
    switch (format) {
    case GL_RGB:
    case GL_BGR:
        return 3;
    case GL_RGBA:
    case GL_RGBA8:
    case GL_BGRA:
        return 4;
    default:
        return 0;
    }
}

int64_t texture_size(const qvl_textureinfo& info)
{
    switch (info.kind) {
    case texture_kind_dxt1:
        return dxt_image_size(info.width, info.height, 0, GL_COMPRESSED_RGB_S3TC_DXT1_EXT);
    case texture_kind_dxt5:
        return dxt_image_size(info.width, info.height, 0, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT);
    default:
        return int64_t(bytes_per_texel(info.format)) * info.width * info.height;
    }
}

GLint texture_filter()
{
    qvl_use<qvl_settings> settings;
    return settings->get(qvl_ranges::texture_filter) == 0 ? GL_LINEAR
                                                                                       : GL_NEAREST;
}

void set_texture_parameters(GLint filter)
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_FALSE);
    const GLfloat border[4] = {0, 0, 0, 0};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
}

void define_compressed_storage(GLsizei width, GLsizei height, GLenum format,
                               const unsigned char* zeros)
{
    glCompressedTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0,
                           dxt_image_size(width, height, 0, format), zeros);
}

void define_storage(GLsizei width, GLsizei height, int kind, GLenum format,
                    const unsigned char* zeros)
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
                     GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, zeros);
        break;
    }
    default:
        break;
    }
}

// A zeroed buffer of four bytes per texel, large enough for every kind. A
// large one comes as fresh pages of the system's, which are zero already:
// nothing is written into it.
using zeroed_buffer = std::unique_ptr<unsigned char, decltype(&std::free)>;

zeroed_buffer zeros_for(GLsizei width, GLsizei height)
{
    return zeroed_buffer(
        static_cast<unsigned char*>(std::calloc(static_cast<size_t>(width) * static_cast<size_t>(height), 4)),
        &std::free);
}

zeroed_buffer make_zeros(GLsizei width, GLsizei height)
{
    zeroed_buffer zeros = zeros_for(width, height);
    if (!zeros)
        QVL_ERROR("maketexture: memory allocation error");
    return zeros;
}

GLsizei rounded_size(int size)
{
    return static_cast<GLsizei>(next_pow2(static_cast<uint32_t>(std::max(size, 1))));
}

// The first free texture (lowest id) of the size, kind and format, moved to
// the handed-out map; none when there is no such texture.
qvl_texture_shape shape_of(const qvl_textureinfo& info)
{
    return qvl_texture_shape{info.width, info.height, info.kind, info.format};
}

qvl_textureinfo* take_free_texture(const qvl_texture_shape& shape)
{
    for (auto it = free_textures.begin(); it != free_textures.end(); ++it) {
        qvl_textureinfo* info = it->second;
        if (shape_of(*info) == shape) {
            free_textures.erase(it);
            used_textures[info->id] = info;
            return info;
        }
    }
    return nullptr;
}

// Moves the texture to the free pool, noting when.
void make_free(GLuint texture, qvl_textureinfo* info)
{
    info->free_since = global_clock;
    free_textures[texture] = info;
}

void warn_when_not_resident(GLuint texture)
{
    GLboolean resident = GL_TRUE;
    if (glAreTexturesResident(1, &texture, &resident) == GL_TRUE)
        return;
    if (resident == GL_TRUE)
        return;
    texture_not_resident = true;
    QVL_INFO(wxString::Format("performance warning: tex not resident %u", texture));
}

void delete_texture(qvl_textureinfo* info)
{
    const GLuint id = info->id;
    texture_bytes -= texture_size(*info);
    glDeleteTextures(1, &id);
    all_textures.erase(id);
}

void delete_all_of(texture_map& textures)
{
    texture_map doomed;
    doomed.swap(textures);
    for (auto& entry : doomed)
        delete_texture(entry.second);
}

// Textures of more bytes than this are made aside (qvl_texture_maker): a
// software renderer takes a quarter of a second and more to make the storage
// of one, which the main thread would spend in one frame step. One of 4096 x
// 2048 texels of four bytes is made where it is asked for.
constexpr int64_t made_aside_bytes = int64_t(32) << 20;

qvl_texture_maker& maker()
{
    // Never destroyed: free_all_textures stops it while OpenGL still runs.
    static qvl_texture_maker* const made = new qvl_texture_maker;
    return *made;
}

// A texture made aside whose storage took more fresh pages than this while
// it held the renderer is named in the log: the output waited for them.
constexpr int64_t most_pages_holding = 256;

// The texture made aside that took the most fresh pages while it held the
// renderer since the main thread last looked (maker's thread and main thread).
struct pages_taken {
    qvl_texture_shape shape{0, 0, 0, 0};
    int64_t pages = 0;
};
std::mutex pages_taken_lock;
pages_taken most_pages_taken;

void note_pages_taken(const qvl_texture_shape& shape, int64_t pages)
{
    std::lock_guard<std::mutex> lock(pages_taken_lock);
    if (pages > most_pages_taken.pages)
        most_pages_taken = pages_taken{shape, pages};
}

// The storage of the shape, defined from zeros with the memory it takes
// faulted in before the renderer is held.
void define_storage_in_room(const qvl_texture_shape& shape, const zeroed_buffer& zeros)
{
    const size_t bytes = size_t(shape.width) * size_t(shape.height) * 4;
    qvl_kept_memory::touch(zeros.get(), bytes);
    const qvl_kept_memory::room room(bytes);
    define_storage(shape.width, shape.height, shape.kind, GLenum(shape.format), zeros.get());
    glFinish();
    note_pages_taken(shape, room.pages_taken());
}

// A new texture of the shape with black texels, made on the maker's thread
// (its context starts without errors); 0 when the memory is not there.
GLuint make_aside(const qvl_texture_shape& shape, GLint filter)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    set_texture_parameters(filter);
    const zeroed_buffer zeros = zeros_for(shape.width, shape.height);
    if (zeros)
        define_storage_in_room(shape, zeros);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (zeros && glGetError() == GL_NO_ERROR)
        return texture;
    glDeleteTextures(1, &texture);
    return 0;
}

qvl_textureinfo* add_texture(int kind, int tag, GLsizei width, GLsizei height, GLuint id, GLenum format)
{
    auto info = std::make_unique<qvl_textureinfo>(
        qvl_textureinfo{kind, tag, width, height, id, static_cast<int>(format), 0});
    qvl_textureinfo* added = info.get();
    texture_bytes += texture_size(*added);
    all_textures[id] = std::move(info);
    return added;
}

// Names the texture made aside that took the most fresh pages while it held
// the renderer, when they were many.
void name_pages_taken()
{
    pages_taken taken;
    {
        std::lock_guard<std::mutex> lock(pages_taken_lock);
        std::swap(taken, most_pages_taken);
    }
    if (taken.pages > most_pages_holding)
        QVL_ERROR(wxString::Format("maketexture: a texture of %d x %d took %lld pages of fresh memory while it held "
                                   "the renderer; the output waited for them",
                                   taken.shape.width, taken.shape.height, static_cast<long long>(taken.pages)));
}

// The textures the maker made come into the free pool.
void take_made_textures()
{
    name_pages_taken();
    for (const auto& [shape, texture] : maker().take_made()) {
        if (texture == 0) {
            QVL_ERROR(wxString::Format("maketexture: no memory for a texture of %d x %d", shape.width, shape.height));
            continue;
        }
        make_free(texture, add_texture(shape.kind, texture_tag_released, shape.width, shape.height, texture,
                                       GLenum(shape.format)));
    }
}

int free_textures_of(const qvl_texture_shape& shape)
{
    return int(std::count_if(free_textures.begin(), free_textures.end(),
                             [&](const auto& entry) { return shape_of(*entry.second) == shape; }));
}

qvl_texture_shape rounded_shape(int width, int height, int kind, GLenum format)
{
    return qvl_texture_shape{rounded_size(width), rounded_size(height), kind, static_cast<int>(format)};
}

} // namespace

GLuint acquire_texture(int width, int height, int tag, int kind, GLenum format)
{
    qvl_glcontext_guard context;
    const qvl_texture_shape shape = rounded_shape(width, height, kind, format);
    if (qvl_textureinfo* reused = take_free_texture(shape)) {
        warn_when_not_resident(reused->id);
        reused->tag = tag;
        return reused->id;
    }
    const GLuint id = create_gl_texture(shape.width, shape.height, kind, format);
    used_textures[id] = add_texture(kind, tag, shape.width, shape.height, id, format);
    return id;
}

bool texture_made_aside(int width, int height, int kind, GLenum format)
{
    const qvl_texture_shape shape = rounded_shape(width, height, kind, format);
    const qvl_textureinfo probe{kind, 0, shape.width, shape.height, 0, shape.format, 0};
    return texture_size(probe) > made_aside_bytes && maker().works();
}

bool textures_at_hand(int width, int height, int kind, GLenum format, int count)
{
    if (!texture_made_aside(width, height, kind, format))
        return true;
    take_made_textures();
    const qvl_texture_shape shape = rounded_shape(width, height, kind, format);
    const int free = free_textures_of(shape);
    const GLint filter = texture_filter();
    for (int missing = count - free - maker().asked(shape); missing > 0; --missing)
        maker().ask(shape, [shape, filter] { return make_aside(shape, filter); });
    return free >= count;
}

void release_texture(GLuint& texture)
{
    if (texture == 0 || all_textures.count(texture) == 0)
        return;
    if (texture != black_texture) {
        const auto used = used_textures.find(texture);
        if (used != used_textures.end()) {
            used->second->tag = texture_tag_released;
            make_free(texture, used->second);
            used_textures.erase(used);
        }
    }
    texture = 0;
}

void recycle_textures_with_tag(int tag)
{
    if (tag == texture_tag_frame)
        ++frame_round;
    texture_map kept;
    for (auto& entry : used_textures) {
        if (entry.second->tag == tag)
            make_free(entry.first, entry.second);
        else
            kept[entry.first] = entry.second;
    }
    used_textures.swap(kept);
}

void recycle_temporary_textures()
{
    recycle_textures_with_tag(texture_tag_released);
}

void purge_free_textures()
{
    purge_textures_free_for(-1);
}

void purge_textures_free_for(int64_t age_ms)
{
    // Textures made aside that nobody took yet come into the free pool here
    // and go once unused for the age; a purge under memory pressure (no age)
    // leaves them to their asker, who takes them as they come.
    if (age_ms >= 0)
        take_made_textures();
    texture_map deletable;
    for (auto it = free_textures.begin(); it != free_textures.end();) {
        if (it->second->tag > texture_tag_frame || (age_ms >= 0 && global_clock - it->second->free_since <= age_ms)) {
            ++it;
            continue;
        }
        deletable.insert(*it);
        it = free_textures.erase(it);
    }
    delete_all_of(deletable);
}

int64_t frame_texture_round()
{
    return frame_round;
}

void free_all_textures()
{
    for (const auto& left : maker().stop()) {
        GLuint texture = left.second;
        glDeleteTextures(1, &texture);
    }
    ++frame_round;
    delete_all_of(free_textures);
    delete_all_of(used_textures);
    texture_not_resident = false;
}

bool texture_has_format(GLuint texture, int format)
{
    const auto found = all_textures.find(texture);
    if (found == all_textures.end())
        return false;
    const int wanted = format == texture_format_bgra ? GL_BGRA : format;
    return found->second->format == wanted;
}

GLuint create_gl_texture(int width, int height, int kind, GLenum format)
{
    qvl_pbo_guard unbound_pixel_buffers(true);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    set_texture_parameters(texture_filter());
    if (const zeroed_buffer zeros = make_zeros(width, height))
        define_storage(width, height, kind, format, zeros.get());
    if (!glIsTexture(texture))
        QVL_ERROR("Could not create texture - probably texture memory too low");
    return texture;
}

int dxt_image_size(int width, int height, int, GLenum format)
{
    const int w4 = (width + 3) / 4 * 4;
    const int h4 = (height + 3) / 4 * 4;
    switch (format) {
    case GL_RGB_S3TC:
    case GL_RGB4_S3TC:
    case GL_COMPRESSED_RGB_S3TC_DXT1_EXT:
    case GL_COMPRESSED_RGBA_S3TC_DXT1_EXT:
        return std::max(8, w4 * h4 / 2);
    case GL_RGBA_S3TC:
    case GL_RGBA4_S3TC:
    case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT:
    case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT:
        return std::max(16, w4 * h4);
    default:
        return 0;
    }
}
