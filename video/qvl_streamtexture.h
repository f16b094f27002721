#pragma once
// Hands pictures from a producer thread (a decoder, a shared-memory reader, a
// capture callback) to one OpenGL texture that the render thread draws.
//
// Two pixel buffers take turns: the render thread keeps one mapped for the
// producer, the producer copies a whole frame into it, and the render thread
// unmaps it and transfers it into the texture. A sync object (or a vendor
// fence) keeps transfers from piling up; a semaphore lets a producer wait
// briefly for a fresh buffer; a block of main memory carries the first frame,
// and every frame where no fence mechanism exists.
//
// Pixels are BGRA (4 bytes) or BGR (3 bytes), rows top to bottom without
// padding. Packed YUV frames hold planar 4:2:0 data (luma, then V, then U)
// and travel as BGRA texels of the packed height.
//
// Only submit runs on the producer thread; everything else runs on the render
// thread with the main context current.
#include <GL/glew.h>
#include <wx/thread.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

class qvl_streamtexture {
public:
    qvl_streamtexture();
    virtual ~qvl_streamtexture();
    qvl_streamtexture(const qvl_streamtexture&) = delete;
    qvl_streamtexture& operator=(const qvl_streamtexture&) = delete;

    // (Re)creates the GL objects for frames of the size; alpha gives 4 bytes
    // per pixel, else 3; packed YUV replaces the height by the packed height.
    // A size with a side longer than a texture may have is refused (reported):
    // nothing is made and the size stays 0.
    virtual void init(int width, int height, bool alpha, bool packed_yuv);
    // Producer thread: copies one frame of length bytes (0: a whole frame).
    // False when the frame was dropped: longer than a frame, or no buffer
    // became free within two frame periods.
    bool submit(const void* pixels, int64_t length, int64_t frame_number);
    // Producer thread: as submit, the frame's length bytes put by write into
    // the memory it is given (an empty writer is dropped).
    using frame_writer = std::function<void(uint8_t* target)>;
    virtual bool submit_written(const frame_writer& write, int64_t length, int64_t frame_number);
    // The texture to draw: the latest frame transferred, the black texture
    // before the first submit, 0 without a size.
    virtual GLuint upload();
    virtual GLuint get_texture_id();
    // Whether a buffer transfer may start now: no transfer in flight, or the
    // last one has finished. A transfer still running after 20 ms keeps its
    // sync object and answers false.
    virtual bool fence_ready();

    // Rows of the BGRA texture that holds a packed YUV frame of the height:
    // enough for its 3 x height / 8 rows of data.
    static int packed_height(int height);

    int width() const { return width_; }
    int height() const { return height_; }
    int64_t frame_bytes() const { return frame_bytes_; }
    int submitted() const { return submitted_; }
    int dropped() const { return dropped_; }
    bool uses_sync() const { return uses_sync_; }
    bool uses_fence() const { return uses_fence_; }
    // Whether the last upload transferred a frame into the texture.
    bool upload_transferred() const { return transferred_; }
    // Whether frames still travel through the block of main memory.
    bool holds_fallback();

protected:
    // Called on the render thread when a transfer takes the frame the
    // producer handed over, before it goes into get_texture_id(): the
    // producer may hand over the next one from then on.
    virtual void frame_taken() {}
    GLenum gl_format() const { return bytes_per_pixel_ == 4 ? GL_BGRA : GL_BGR; }
    // The texture the stream draws into (a ring has one per frame).
    GLuint own_texture() const { return texture_; }

private:
    static bool fits_a_texture(int width, int height);
    void create_gl_objects();
    void release_gl_objects();
    void flip_buffers();
    void transfer_from_buffer();
    void transfer_from_fallback();
    void transfer_into(GLuint target, GLenum type, const void* data);
    void mark_transfer();
    bool mapped_is_null();
    void wait_for_buffer();
    bool copy_into_fallback(const frame_writer& write);
    bool copy_into_mapped(const frame_writer& write);

    GLuint texture_ = 0;
    GLuint buffers_[2] = {0, 0};
    GLuint upload_buffer_ = 0;
    GLuint map_buffer_ = 0;
    void* mapped_ = nullptr;
    wxSemaphore semaphore_{0, 1};
    std::recursive_mutex buffer_mutex_;
    void* fallback_ = nullptr;
    std::recursive_mutex fallback_mutex_;
    bool turn_ = true;
    bool uses_fence_ = false;
    bool uses_sync_ = false;
    GLsync sync_ = nullptr;
    GLuint fence_ = 0;
    bool packed_yuv_ = false;
    int bytes_per_pixel_ = 4;
    int width_ = 0;
    int height_ = 0;
    std::atomic<int64_t> frame_bytes_{0};
    std::atomic<int> submitted_{0};
    std::atomic<int> dropped_{0};
    bool transferred_ = false;
};
