/*
 * Turns frame buffers into textures by way of one scratch buffer in main memory. get_texture finds
 * the frame, show_frame chooses the target texture, and upload copies the frame into the scratch
 * buffer and on into the bound texture. set_format must come first, because it makes the scratch
 * buffer large enough. A consumer's kept texture stays in the map under its id until it is
 * released or its format no longer fits.
 */
#include "media/qvl_pooledmedia.h"

#include "core/qvl_glcontext_guard.h"
#include "core/qvl_log.h"
#include "core/qvl_texturepool.h"
#include "core/qvl_utils.h"
#include "media/qvl_cachedframe.h"
#include "media/qvl_clip.h"

#include <algorithm>
#include <memory>
#include <new>

namespace {

std::unique_ptr<unsigned char[]> scratch;
size_t scratch_capacity = 0;

// Grows the scratch buffer to at least the size; a failed allocation leaves
// none and the uploads answer the black texture.
void grow_scratch_buffer(size_t bytes)
{
    if (bytes <= scratch_capacity)
        return;
    // The old block goes before the new one is requested, so the two never take up memory
    // together. Its content may be lost, since an upload refills the buffer before using it.
    scratch.reset();
    scratch_capacity = 0;
    scratch.reset(new (std::nothrow) unsigned char[bytes]);
    if (scratch)
        scratch_capacity = bytes;
}

bool is_dxt(int32_t format)
{
    return format == GL_COMPRESSED_RGB_S3TC_DXT1_EXT || format == GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
}

bool is_three_channel(int32_t format)
{
    return format == GL_RGB || format == GL_BGR;
}

int pool_kind(int32_t format)
{
    if (format == GL_COMPRESSED_RGBA_S3TC_DXT5_EXT)
        return texture_kind_dxt5;
    if (format == GL_COMPRESSED_RGB_S3TC_DXT1_EXT)
        return texture_kind_dxt1;
    return texture_kind_plain;
}

// The texture format for frames of the format; 0 for frames that upload nothing.
GLenum texture_format(int32_t format)
{
    if (is_three_channel(format))
        return GL_RGB;
    if (format == GL_BGRA || format == frame_format_raw_chunk)
        return GL_BGRA;
    if (format == GL_RGBA || is_dxt(format))
        return GLenum(format);
    return 0;
}

// The side of the area a compressed upload fills: the picture's side rounded
// up to whole 4 x 4 blocks, which the texture's power-of-two side holds, or
// the whole texture when that is smaller (a side of 1 or 2 is one partial
// block).
GLsizei block_area_side(uint32_t side)
{
    // A side of 5 gives 8; a side of 2 gives 4 whole-block pixels, which the minimum cuts back to
    // the texture's 2.
    const uint32_t whole_blocks = (side + 3) / 4 * 4;
    return GLsizei(std::min(whole_blocks, next_pow2(side)));
}

} // namespace

bool qvl_pooledmedia::set_format(uint32_t w, uint32_t h, uint32_t n, bool dxt5_frames,
                                 bool raw_frames, float ms)
{
    qvl_glcontext_guard context;
    if (!qvl_cached_media::set_format(w, h, n, dxt5_frames, raw_frames, ms))
        return false;
    // Four bytes per pixel is the largest uncompressed layout, so three-channel frames fit as
    // well: 1920 x 1080 reserves 8294400 bytes unless dxt_size is larger.
    grow_scratch_buffer(std::max<size_t>(size_t(w) * h * 4, dxt_size));
    return true;
}

void qvl_pooledmedia::set_consumer(bool add, const qvl_ptr<qvl_clip>& consumer)
{
    if (!add)
        release_consumer(consumer.get());
    qvl_cached_media::set_consumer(add, consumer);
}

void qvl_pooledmedia::release_consumer(qvl_clip* consumer)
{
    // The lookup adds an entry of 0 for an unknown consumer, which the next test then skips.
    GLuint& texture = consumer_texture(consumer);
    if (texture != 0 && glIsTexture(texture))
        release_texture(texture);
}

bool qvl_pooledmedia::holds_texture_for(const qvl_clip* consumer) const
{
    // Uses find, since the lookup in consumer_texture would add an entry for a consumer that was
    // merely asked about.
    const auto entry = consumer_textures.find(consumer ? consumer->get_id() : 0);
    return entry != consumer_textures.end() && entry->second != 0 && entry->second != black_texture;
}

GLuint& qvl_pooledmedia::consumer_texture(qvl_clip* consumer)
{
    return consumer_textures[consumer ? consumer->get_id() : 0];
}

void qvl_pooledmedia::get_texture(GLuint& texture, qvl_clip* consumer, uint32_t frame)
{
    awaiting_first_texture = false;
    qvl_cachedframe* buffer = get_frame_buffer(frame);
    const int32_t format = buffer ? buffer->get_format() : 0;
    // A missing buffer counts as format 0, which show_frame answers with true, so the buffer can
    // be used below without a test.
    if (show_frame(texture, consumer, buffer, format))
        return;
    // The loader may attach the frame's chunk over its decoded pixels between
    // the format and the read, which then refuses: the frame is shown in the
    // format it holds now.
    const int32_t now = buffer->get_format();
    // One retry at most; with an unchanged or empty format the black texture of the first attempt
    // stands.
    if (now != format && now != 0)
        show_frame(texture, consumer, buffer, now);
}

bool qvl_pooledmedia::show_frame(GLuint& texture, qvl_clip* consumer, qvl_cachedframe* buffer,
                                 int32_t format)
{
    GLuint& own = consumer_texture(consumer);
    const GLenum gl_format = texture_format(format);
    // Without data the consumer goes on showing its kept texture, if that still exists.
    if (gl_format == 0) {
        if (own == 0 || !glIsTexture(own))
            own = black_texture;
        texture = own;
        return true;
    }
    // If the kept texture already has the format, it is left alone and the picture goes into a
    // texture tagged for this frame. Otherwise a newly acquired texture becomes the kept one.
    int tag = texture_tag_frame;
    if (!texture_has_format(own, format == frame_format_raw_chunk ? texture_format_bgra : format)) {
        // The black texture is shared by all consumers and must not go back to the pool.
        if (own != black_texture)
            release_texture(own);
        tag = texture_tag_kept;
    }
    const GLuint target = acquire_texture(int(width), int(height), tag, pool_kind(format), gl_format);
    // Stored before the upload, so that a texture whose upload fails is still known and can be
    // released later.
    if (tag == texture_tag_kept)
        own = target;
    glBindTexture(GL_TEXTURE_2D, target);
    const bool uploaded = upload(*buffer, format);
    texture = uploaded ? target : black_texture;
    return uploaded;
}

bool qvl_pooledmedia::upload(qvl_cachedframe& frame, int32_t format)
{
    uint32_t w = 0, h = 0;
    {
        // Width and height are copied under one lock, so that they belong to the same format.
        wxMutexLocker lock(format_mutex);
        w = width;
        h = height;
    }
    const size_t bytes = is_dxt(format) ? size_t(dxt_size)
                                        : size_t(w) * h * (is_three_channel(format) ? 3 : 4);
    if (bytes > scratch_capacity) {
        // Static, so the error is logged once for the whole process instead of at each failing
        // upload.
        static bool reported = false;
        if (!reported)
            QVL_ERROR(wxString::Format("no scratch buffer of %zu bytes for %s", bytes, file_name));
        reported = true;
        return false;
    }
    if (!frame.read(scratch.get(), int32_t(bytes), format))
        return false;
    if (is_dxt(format)) {
        glCompressedTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, block_area_side(w), block_area_side(h),
                                  GLenum(format), GLsizei(bytes), scratch.get());
    } else if (is_three_channel(format)) {
        // Three-byte rows are packed without padding: a width of 5 takes 15 bytes, where the
        // default alignment of 4 would step 16 and skew the picture.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(w), GLsizei(h), GL_BGR, GL_UNSIGNED_BYTE,
                        scratch.get());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(w), GLsizei(h), GL_BGRA,
                        GL_UNSIGNED_INT_8_8_8_8_REV, scratch.get());
    }
    return true;
}

void qvl_pooledmedia::set_cache_complete(bool complete)
{
    // Only the change to complete does the work; a repeated call finds the flag already set.
    if (complete && kind <= media_kind_picture_folder && !cache_complete) {
        for (uint32_t i = 0; i < frame_count; ++i)
            get_frame_buffer(i)->drop_decoded(); // frames the loader already read stay
        wxMutexLocker lock(consumer_mutex);
        for (const qvl_ptr<qvl_clip>& clip : consumers)
            if (clip)
                clip->reset();
    }
    cache_complete = complete;
}

void qvl_pooledmedia::free_scratch_buffer()
{
    // With a capacity of 0 later uploads fail the size test and answer black until a set_format
    // grows the buffer again.
    scratch.reset();
    scratch_capacity = 0;
}
