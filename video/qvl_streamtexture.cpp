/*
 * Carries frames to the texture by one of two routes. init makes the main-memory block and maps
 * the first pixel buffer; submit_written fills the block while it exists, else the mapped buffer,
 * and then clears mapped_. upload takes that null as a waiting frame, flips the buffers and
 * transfers the filled one, then transfers the block if there is one. buffer_mutex_ and
 * fallback_mutex_ guard the two pointers that both threads use. Before init, each submit is
 * dropped.
 */
#include "video/qvl_streamtexture.h"

#include "core/qvl_bufferpool.h"
#include "core/qvl_log.h"
#include "core/qvl_pbo_guard.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "core/qvl_texturepool.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// How long fence_ready waits for the last transfer.
constexpr GLuint64 sync_wait_ns = 20000000;
// A producer waits this many frame periods for a fresh buffer.
constexpr float buffer_wait_periods = 2.0f;
// A packed YUV frame holds 3/8 of a BGRA row of the same width per picture row.
constexpr int yuv_rows_per_eight = 3;

// Whether the context lists the extension (the loader's own flags also
// report extensions whose entry points merely resolve).
bool extension_listed(const char* name)
{
    const auto* listed = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!listed)
        return false;
    const std::string padded = std::string(" ") + listed + " ";
    return padded.find(std::string(" ") + name + " ") != std::string::npos;
}

// The vendor fences: the APPLE entry points where that extension exists,
// else the equivalent NV ones.
void generate_fence(GLuint* fence)
{
    // The four fence helpers make this same test, so a fence stays with the extension that created
    // it.
    if (extension_listed("GL_APPLE_fence"))
        glGenFencesAPPLE(1, fence);
    else
        glGenFencesNV(1, fence);
}

void set_fence(GLuint fence)
{
    if (extension_listed("GL_APPLE_fence"))
        glSetFenceAPPLE(fence);
    else
        glSetFenceNV(fence, GL_ALL_COMPLETED_NV);
}

void finish_fence(GLuint fence)
{
    // This blocks until the commands before the fence are done, with no time limit, unlike the
    // wait on a sync object.
    if (extension_listed("GL_APPLE_fence"))
        glFinishFenceAPPLE(fence);
    else
        glFinishFenceNV(fence);
}

void delete_fence(GLuint* fence)
{
    if (extension_listed("GL_APPLE_fence"))
        glDeleteFencesAPPLE(1, fence);
    else
        glDeleteFencesNV(1, fence);
}

// Milliseconds a producer waits for a buffer: two frame periods of the
// configured framerate, computed in single precision and truncated.
unsigned long buffer_wait_ms()
{
    qvl_use<qvl_settings> settings;
    const int framerate = settings->get(qvl_ranges::framerate);
    // At 30 frames per second, 1000 / 30 is 33.33 and the result is 66 ms; at 25 it is 80.
    return static_cast<unsigned long>(buffer_wait_periods * (1000.0f / static_cast<float>(framerate)));
}

} // namespace

qvl_streamtexture::qvl_streamtexture()
{
    uses_fence_ = extension_listed("GL_NV_fence") || extension_listed("GL_APPLE_fence");
    uses_sync_ = extension_listed("GL_ARB_sync");
    if (uses_sync_)
        uses_fence_ = false;
}

qvl_streamtexture::~qvl_streamtexture()
{
    release_gl_objects();
}

int qvl_streamtexture::packed_height(int height)
{
    // The sum rounds up to a multiple of 16 only for remainders of 8 or more, so the data can need
    // more rows. For 23, 30 / 16 gives one block of 8 rows, but (69 + 7) / 8 gives 9, and 9 is
    // returned; for 1080 the blocks give 544 against 405.
    const int blocks = (height + height % 16) / 16 * 8;
    const int data_rows = (yuv_rows_per_eight * height + 7) / 8;
    return std::max(blocks, data_rows);
}

// ---- Set-up ----

void qvl_streamtexture::init(int width, int height, bool alpha, bool packed_yuv)
{
    release_gl_objects();
    if (!fits_a_texture(width, height))
        return;
    width_ = std::max(0, width);
    packed_yuv_ = packed_yuv;
    bytes_per_pixel_ = alpha || packed_yuv ? 4 : 3;
    height_ = packed_yuv ? packed_height(std::max(0, height)) : std::max(0, height);
    frame_bytes_ = static_cast<int64_t>(width_) * height_ * bytes_per_pixel_;
    {
        qvl_use<qvl_bufferpool> pool;
        std::lock_guard<std::recursive_mutex> lock(fallback_mutex_);
        fallback_ = pool->alloc(frame_bytes_);
    }
    if (width_ > 0 && height_ > 0)
        create_gl_objects();
    dropped_ = 0;
}

bool qvl_streamtexture::fits_a_texture(int width, int height)
{
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    if (width <= largest && height <= largest)
        return true;
    QVL_ERROR(wxString::Format("a video stream of %i x %i pixels is larger than a texture may be (%i x %i): it is not "
                               "shown; give it a smaller size",
                               width, height, largest, largest));
    return false;
}

void qvl_streamtexture::create_gl_objects()
{
    if (uses_fence_)
        generate_fence(&fence_);
    qvl_pbo_guard unbound(true);
    texture_ = acquire_texture(width_, height_, texture_tag_kept, texture_kind_plain, gl_format());
    glGenBuffers(2, buffers_);
    // Set once before any transfer, because fence_ready finishes the fence at the first upload
    // already.
    if (uses_fence_)
        set_fence(fence_);
    turn_ = true;
    // flip_buffers gives storage only to the buffer it maps, so both get theirs here.
    for (GLuint buffer : buffers_) {
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer);
        glBufferData(GL_PIXEL_UNPACK_BUFFER, frame_bytes_, nullptr, GL_DYNAMIC_DRAW);
    }
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    flip_buffers();
}

void qvl_streamtexture::release_gl_objects()
{
    {
        // Deleting a mapped buffer unmaps it, so mapped_ is cleared under the same lock: a
        // producer must not see a pointer to memory that is gone.
        std::lock_guard<std::recursive_mutex> lock(buffer_mutex_);
        if (buffers_[0] || buffers_[1])
            glDeleteBuffers(2, buffers_);
        buffers_[0] = buffers_[1] = upload_buffer_ = map_buffer_ = 0;
        mapped_ = nullptr;
    }
    if (uses_fence_ && fence_)
        delete_fence(&fence_);
    fence_ = 0;
    if (sync_)
        glDeleteSync(sync_);
    sync_ = nullptr;
    {
        qvl_use<qvl_bufferpool> pool;
        std::lock_guard<std::recursive_mutex> lock(fallback_mutex_);
        pool->recycle(fallback_);
        fallback_ = nullptr;
    }
    release_texture(texture_);
    turn_ = true;
    width_ = height_ = 0;
    frame_bytes_ = 0;
    submitted_ = 0;
    dropped_ = 0;
    transferred_ = false;
}

// The upload buffer becomes the other one; the buffer for the producer gets
// fresh storage (its old contents orphaned) and is mapped.
void qvl_streamtexture::flip_buffers()
{
    turn_ = !turn_;
    upload_buffer_ = turn_ ? buffers_[0] : buffers_[1];
    map_buffer_ = turn_ ? buffers_[1] : buffers_[0];
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, upload_buffer_);
    GLint mapped = GL_FALSE;
    // On the first flip after creation the buffer was never mapped; later it must be unmapped
    // before GL may read from it.
    glGetBufferParameteriv(GL_PIXEL_UNPACK_BUFFER, GL_BUFFER_MAPPED, &mapped);
    if (mapped)
        glUnmapBuffer(GL_PIXEL_UNPACK_BUFFER);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, map_buffer_);
    glBufferData(GL_PIXEL_UNPACK_BUFFER, frame_bytes_, nullptr, GL_DYNAMIC_DRAW);
    void* memory = glMapBuffer(GL_PIXEL_UNPACK_BUFFER, GL_WRITE_ONLY);
    {
        std::lock_guard<std::recursive_mutex> lock(buffer_mutex_);
        mapped_ = memory;
    }
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    // Posted after mapped_ is set, so a woken producer finds the buffer.
    if (memory)
        semaphore_.Post();
}

// ---- Producer ----

bool qvl_streamtexture::submit(const void* pixels, int64_t length, int64_t frame_number)
{
    if (length == 0)
        length = frame_bytes_;
    frame_writer copy;
    if (pixels)
        copy = [pixels, length](uint8_t* target) { std::memcpy(target, pixels, static_cast<size_t>(length)); };
    return submit_written(copy, length, frame_number);
}

bool qvl_streamtexture::submit_written(const frame_writer& write, int64_t length, int64_t)
{
    // The writer receives only a pointer, so it must itself keep to the length checked here.
    if (!write || length < 0 || length > frame_bytes_) {
        ++dropped_;
        return false;
    }
    if (mapped_is_null())
        wait_for_buffer();
    // The block comes first while it exists, so a second frame submitted before an upload
    // overwrites the first there. The result of the wait is not looked at: the two pointers
    // decide.
    if (copy_into_fallback(write) || copy_into_mapped(write)) {
        ++submitted_;
        return true;
    }
    ++dropped_;
    return false;
}

bool qvl_streamtexture::mapped_is_null()
{
    std::lock_guard<std::recursive_mutex> lock(buffer_mutex_);
    return mapped_ == nullptr;
}

void qvl_streamtexture::wait_for_buffer()
{
    semaphore_.WaitTimeout(buffer_wait_ms());
}

bool qvl_streamtexture::copy_into_fallback(const frame_writer& write)
{
    std::lock_guard<std::recursive_mutex> lock(fallback_mutex_);
    if (!fallback_)
        return false;
    write(static_cast<uint8_t*>(fallback_));
    return true;
}

// The copy holds the buffer mutex, so the render thread cannot unmap the
// buffer under it.
bool qvl_streamtexture::copy_into_mapped(const frame_writer& write)
{
    {
        std::lock_guard<std::recursive_mutex> lock(buffer_mutex_);
        if (!mapped_)
            return false;
        write(static_cast<uint8_t*>(mapped_));
        // Null tells upload that a frame is ready and stops a second copy into the same memory;
        // the buffer itself stays mapped until flip_buffers.
        mapped_ = nullptr;
    }
    semaphore_.TryWait(); // a post that nobody waited for is stale now
    return true;
}

bool qvl_streamtexture::holds_fallback()
{
    std::lock_guard<std::recursive_mutex> lock(fallback_mutex_);
    return fallback_ != nullptr;
}

// ---- Render thread ----

GLuint qvl_streamtexture::upload()
{
    transferred_ = false;
    if (width_ == 0 || height_ == 0)
        return 0;
    // A null mapped_ here stands for a filled buffer. While the last transfer still runs, the
    // frame stays in it for a later upload.
    if (fence_ready() && mapped_is_null())
        transfer_from_buffer();
    // Without this return an unfilled block would be transferred and, where a fence mechanism
    // exists, recycled.
    if (submitted_ == 0)
        return black_texture;
    transfer_from_fallback();
    return get_texture_id();
}

void qvl_streamtexture::transfer_from_buffer()
{
    qvl_pbo_guard unbound(true);
    flip_buffers();
    // The order matters: an overriding class may choose the texture by the frame just taken, and
    // may answer 0 to skip the transfer.
    frame_taken();
    const GLuint target = get_texture_id();
    if (target == 0)
        return;
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, upload_buffer_);
    // The null data is offset 0 in the bound buffer. The packed type needs four components, so
    // 3-byte pixels go as plain bytes.
    transfer_into(target, bytes_per_pixel_ == 4 ? GL_UNSIGNED_INT_8_8_8_8_REV : GL_UNSIGNED_BYTE, nullptr);
    mark_transfer();
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
}

// One whole frame into the texture, from the bound unpack buffer (data an
// offset) or from main memory.
void qvl_streamtexture::transfer_into(GLuint target, GLenum type, const void* data)
{
    glBindTexture(GL_TEXTURE_2D, target);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    // Rows have no padding: 5 BGR pixels are 15 bytes, where the default alignment of 4 would step
    // 16.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, gl_format(), type, data);
    glPopClientAttrib();
    transferred_ = true;
}

void qvl_streamtexture::mark_transfer()
{
    if (uses_fence_)
        set_fence(fence_);
    if (uses_sync_) {
        if (sync_)
            glDeleteSync(sync_);
        sync_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    }
}

// Without any fence mechanism the block stays and carries every frame.
void qvl_streamtexture::transfer_from_fallback()
{
    // Held until the block is recycled, so the producer cannot write into it during the transfer.
    // glTexSubImage2D has read main memory by the time it returns, so the block can go back at
    // once.
    std::lock_guard<std::recursive_mutex> lock(fallback_mutex_);
    if (!fallback_)
        return;
    frame_taken();
    const GLuint target = get_texture_id();
    if (target != 0) {
        qvl_pbo_guard unbound(true);
        transfer_into(target, GL_UNSIGNED_BYTE, fallback_);
    }
    if (uses_fence_ || uses_sync_) {
        qvl_use<qvl_bufferpool> pool;
        pool->recycle(fallback_);
        fallback_ = nullptr;
    }
}

GLuint qvl_streamtexture::get_texture_id()
{
    return texture_;
}

bool qvl_streamtexture::fence_ready()
{
    if (uses_fence_)
        finish_fence(fence_);
    if (!uses_sync_ || !sync_)
        return true;
    // Flushing lets a sync object that is still queued signal at all.
    const GLenum result = glClientWaitSync(sync_, GL_SYNC_FLUSH_COMMANDS_BIT, sync_wait_ns);
    // Any other result, a failed wait included, drops the sync object and lets the transfer go
    // ahead.
    if (result == GL_TIMEOUT_EXPIRED)
        return false;
    glDeleteSync(sync_);
    sync_ = nullptr;
    return true;
}
