#include "media/qvl_cached_pic.h"

#include "core/qvl_decode_memory.h"
#include "core/qvl_log.h"
#include "core/qvl_picture_reader.h"
#include "core/qvl_picture_work_budget.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "core/qvl_texturepool.h"
#include "core/qvl_utils.h"
#include "media/qvl_dxtthread.h"
#include "media/qvl_picturedecoder.h"

#include <wx/filename.h>

#include "core/qvl_freeimage.h"

#include <algorithm>
#include <cstring>

std::atomic<int> pictures_loading{0};

namespace {

const int decode_priority = 10;
constexpr int64_t bytes_per_pixel = 4;
// DXT5 keeps a byte a pixel.
constexpr int64_t compressed_bytes_per_pixel = 1;
// What a decode takes at most, a pixel of the picture as its file states it:
// the decoder's bitmap (up to eight bytes, sixteen bits a channel) and the
// copy of four bytes.
constexpr int64_t decoding_bytes_per_pixel = 12;

// The pixels of a texture of a picture's size: the pool's textures have
// sides of powers of two.
int64_t texture_pixels(int64_t picture_width, int64_t picture_height)
{
    return int64_t(next_pow2(uint32_t(picture_width))) * next_pow2(uint32_t(picture_height));
}

} // namespace

// Read once (a 0 is read again at every use). Decoders of several pictures
// and the main thread ask at the same time.
uint32_t static_texture_limit()
{
    static std::atomic<int> limit{0};
    if (limit == 0) {
        qvl_use<qvl_settings> settings;
        limit = settings->get(qvl_ranges::picture_texture_bytes);
    }
    return uint32_t(limit.load());
}

namespace {

// Frees both bitmaps when it goes.
struct bitmap_pair {
    FIBITMAP* loaded = nullptr;
    FIBITMAP* converted = nullptr;
    ~bitmap_pair()
    {
        if (converted && converted != loaded)
            FreeImage_Unload(converted);
        if (loaded)
            FreeImage_Unload(loaded);
    }
};

void replace(FIBITMAP*& bitmap, FIBITMAP* replacement)
{
    if (!replacement)
        return;
    FreeImage_Unload(bitmap);
    bitmap = replacement;
}

// The OpenGL maximum texture side, lowered by the shrink setting.
int longest_side_allowed()
{
    GLint max_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    qvl_use<qvl_settings> settings;
    if (settings->get(qvl_ranges::picture_shrink) == 1)
        return std::min(int(max_size), settings->get(qvl_ranges::picture_largest_edge));
    return max_size;
}

} // namespace

qvl_cached_pic::qvl_cached_pic()
{
    kind = media_kind_picture;
}

qvl_cached_pic::~qvl_cached_pic()
{
    end_decoding();
    delete[] pixels.load();
    release_texture(texture_id);
}

bool qvl_cached_pic::open(const wxString& name)
{
    {
        qvl_use<qvl_settings> settings;
        if (!settings->get_bool("/media/images/", "open", true)) {
            error_text = "do not open pics by prefs";
            return false;
        }
    }
    set_file(name);
    refusal_told = false;
    if (!wxFileName::Exists(name, wxFILE_EXISTS_ANY)) {
        error_text = "file does not exist";
        return false;
    }
    // The file is opened and its stated size checked here, before the
    // decoding thread takes memory for its pixels.
    // A picture with a side beyond the longest side allowed is stretched to
    // a square of that side: the square, too, lies within the bound.
    max_edge = longest_side_allowed();
    reader = std::make_unique<qvl_picture_reader>(name);
    if (!(internal ? reader->acceptable() : reader->acceptable_stretched(max_edge))) {
        error_text = reader->refusal();
        reader.reset();
        return false;
    }
    const bool stretched = !internal && std::max(reader->stated_width(), reader->stated_height()) > max_edge;
    if (!internal && !hold_memory(stretched ? max_edge : reader->stated_width(),
                                  stretched ? max_edge : reader->stated_height())) {
        refusal_told = true;
        reader.reset();
        return false;
    }
    set_format(1, 1, 1, false, false, 1000);
    const wxCharBuffer path = name.fn_str();
    decode_path = path.data() ? path.data() : "";
    decoder = std::make_unique<qvl_picturedecoder>(*this);
    if (decoder->Create() != wxTHREAD_NO_ERROR) {
        decoder.reset();
        return false;
    }
    decoder->SetPriority(decode_priority);
    if (decoder->Run() != wxTHREAD_NO_ERROR) {
        decoder.reset();
        return false;
    }
    return true;
}

bool qvl_cached_pic::reload()
{
    end_decoding();
    delete[] pixels.exchange(nullptr);
    release_texture(texture_id);
    frame_texture = 0;
    uploaded_round = -1;
    uploaded_once = false;
    dxt_bytes = 0;
    pixel_bytes = 0;
    error_text.clear();
    const wxString name = file_name;
    return open(name);
}

bool qvl_cached_pic::is_decoding() const
{
    return decoder && decoder->IsAlive();
}

void qvl_cached_pic::end_decoding()
{
    if (decoder) {
        decode_given_up = true;
        qvl_decode_memory::wake_waiting();
        decoder->Wait();
    }
    decoder.reset();
    decode_given_up = false;
}

void qvl_cached_pic::decode_and_publish()
{
    ++pictures_loading;
    unsigned char* decoded = decode();
    if (decoded)
        pixels.store(decoded, std::memory_order_release);
    else if (!decode_given_up)
        QVL_ERROR("not opening " + wxString(decode_path.c_str(), wxConvFile) + " -- " + error_text);
    reader.reset();
    --pictures_loading;
}

bool qvl_cached_pic::too_big_for_static_texture() const
{
    return !internal && width * height * 4 > static_texture_limit();
}

// A compressed picture holds its compressed pixels and its frame texture; a
// plain one its pixels until they are uploaded, and its texture.
bool qvl_cached_pic::hold_memory(int64_t picture_width, int64_t picture_height)
{
    const int64_t plain_bytes = picture_width * picture_height * bytes_per_pixel;
    const int64_t texture = texture_pixels(picture_width, picture_height);
    const int64_t held = plain_bytes > int64_t(static_texture_limit())
        ? (picture_width - picture_width % 4) * (picture_height - picture_height % 4) * compressed_bytes_per_pixel +
              texture * compressed_bytes_per_pixel
        : plain_bytes + texture * bytes_per_pixel;
    return memory.hold(file_name, held);
}

unsigned char* qvl_cached_pic::decode()
{
    const qvl_decode_memory turn(reader->stated_width() * reader->stated_height() * decoding_bytes_per_pixel,
                                 [this] { return decode_given_up.load(); });
    if (!turn.has_turn())
        return nullptr;
    bitmap_pair bitmaps;
    bitmaps.loaded = reader->decode().release();
    if (!bitmaps.loaded) {
        error_text = reader->refusal();
        return nullptr;
    }
    const int loaded_edge = int(std::max(FreeImage_GetWidth(bitmaps.loaded),
                                         FreeImage_GetHeight(bitmaps.loaded)));
    if (!internal && loaded_edge > max_edge)
        replace(bitmaps.loaded,
                FreeImage_Rescale(bitmaps.loaded, max_edge, max_edge, FILTER_BILINEAR));
    bitmaps.converted = FreeImage_ConvertTo32Bits(bitmaps.loaded);
    if (!bitmaps.converted || !FreeImage_GetBits(bitmaps.converted)) {
        error_text = "cannot open image format ";
        return nullptr;
    }
    if (bitmaps.converted != bitmaps.loaded)
        FreeImage_Unload(bitmaps.loaded);
    bitmaps.loaded = nullptr;
    const int w = int(FreeImage_GetWidth(bitmaps.converted));
    const int h = int(FreeImage_GetHeight(bitmaps.converted));
    set_format(uint32_t(w), uint32_t(h), 1, false, false, 1000);
    if (too_big_for_static_texture())
        return compress(bitmaps.converted, w, h);
    const size_t raw_bytes = size_t(w) * size_t(h) * 4;
    unsigned char* buffer = new (std::nothrow) unsigned char[raw_bytes];
    if (!buffer) {
        error_text = "cannot open image format ";
        return nullptr;
    }
    std::memcpy(buffer, FreeImage_GetBits(bitmaps.converted), raw_bytes);
    pixel_bytes = raw_bytes;
    return buffer;
}

// The picture DXT5-compressed, its sides cut to fours; the bitmap is let go
// once its pixels are copied.
unsigned char* qvl_cached_pic::compress(FIBITMAP*& converted, int w, int h)
{
    const int w4 = w - w % 4;
    const int h4 = h - h % 4;
    if (w4 != w || h4 != h)
        replace(converted, FreeImage_Rescale(converted, w4, h4, FILTER_BILINEAR));
    std::vector<unsigned char> rgba(size_t(w4) * h4 * 4);
    std::memcpy(rgba.data(), FreeImage_GetBits(converted), rgba.size());
    FreeImage_Unload(converted);
    converted = nullptr;
    swap_red_blue_32(rgba.data(), rgba.size());
    const int compressed_bytes = dxt_image_size(w4, h4, 0, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT);
    unsigned char* buffer = new (std::nothrow) unsigned char[size_t(compressed_bytes)];
    if (!buffer) {
        error_text = "cannot open image format ";
        return nullptr;
    }
    const int workers = pictures_loading < 2 ? std::min(4, int(wxThread::GetCPUCount())) : 1;
    compress_dxt_threaded(rgba.data(), buffer, w4, h4, dxt_mode_dxt5, workers >= 4 ? 4 : workers >= 2 ? 2 : 1);
    dxt_bytes = compressed_bytes;
    pixel_bytes = uint64_t(dxt_bytes);
    return buffer;
}

void qvl_cached_pic::get_texture(GLuint& texture, qvl_clip*, uint32_t)
{
    texture = texture_id != 0 && glIsTexture(texture_id) ? texture_id : black_texture;
    unsigned char* decoded = pixels.load(std::memory_order_acquire);
    if (!decoded)
        return;
    if (too_big_for_static_texture()) {
        texture = compressed_frame_texture(decoded);
        return;
    }
    if (!texture_ready(texture_kind_plain))
        return;
    const int64_t plain_bytes = int64_t(width) * height * bytes_per_pixel;
    if (!internal && !qvl_picture_work_budget::admits(plain_bytes + new_texture_bytes(texture_kind_plain)))
        return;
    upload_plain(decoded);
}

// A texture made aside must be in the pool before the picture goes into it.
bool qvl_cached_pic::texture_ready(int kind) const
{
    return textures_at_hand(int(width), int(height), kind, GL_RGBA, 1);
}

// What making the picture's texture costs the frame step: nothing when it is
// made aside.
int64_t qvl_cached_pic::new_texture_bytes(int kind) const
{
    if (texture_made_aside(int(width), int(height), kind, GL_RGBA))
        return 0;
    return texture_pixels(width, height) * (kind == texture_kind_plain ? bytes_per_pixel : compressed_bytes_per_pixel);
}

GLuint qvl_cached_pic::compressed_frame_texture(const unsigned char* decoded)
{
    if (frame_texture != 0 && uploaded_round == frame_texture_round())
        return frame_texture;
    if (!texture_ready(texture_kind_dxt5))
        return black_texture;
    if (uploaded_once)
        qvl_picture_work_budget::count(dxt_bytes);
    else if (!qvl_picture_work_budget::admits(dxt_bytes + new_texture_bytes(texture_kind_dxt5)))
        return black_texture;
    uploaded_once = true;
    // A frame texture: the pool takes it back at the end of the frame, so
    // the picture never holds it.
    frame_texture = acquire_texture(int(width), int(height), texture_tag_frame, texture_kind_dxt5, GL_RGBA);
    uploaded_round = frame_texture_round();
    glBindTexture(GL_TEXTURE_2D, frame_texture);
    glCompressedTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(width - width % 4), GLsizei(height - height % 4),
                              GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, dxt_bytes, decoded);
    return frame_texture;
}

// The pixels go once they are in the texture: the picture then holds the
// texture alone.
void qvl_cached_pic::upload_plain(unsigned char* decoded)
{
    texture_id = acquire_texture(int(width), int(height), texture_tag_kept, texture_kind_plain, GL_RGBA);
    glBindTexture(GL_TEXTURE_2D, texture_id);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(width), GLsizei(height), GL_BGRA, GL_UNSIGNED_BYTE, decoded);
    pixels.store(nullptr);
    delete[] decoded;
    if (!internal)
        memory.hold(file_name, texture_pixels(width, height) * bytes_per_pixel);
}
