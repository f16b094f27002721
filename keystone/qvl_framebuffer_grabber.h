#pragma once
// The GPU side of a grabber: draws a rectangle of the texture bound on unit 0
// into an offscreen texture of the grab size and reads the pixels back into
// memory, four bytes per pixel (R, G, B, A) or three (R, G, B). Regions of
// more than 16384 pixels are read through a pixel-pack buffer, as drawn in
// four-byte mode and packed by a shader on the card in three-byte mode;
// smaller ones are read directly and reordered here. Rows come back bottom first: the first row is the one at
// the y0 edge of the rectangle.
//
// Main thread only, with the main canvas's context current from the first
// grab to the end.
#include "platform/qvl_framebufferobject.h"

#include <GL/glew.h>

#include <cstdint>
#include <memory>
#include <vector>

class qvl_framebuffer_grabber {
public:
    // Regions of more bytes than this (at four bytes a pixel) go through the
    // pack buffer.
    static constexpr int64_t largest_direct_bytes = 65536;
    // The most pixels a grab may hold; each side is also at most the card's
    // largest texture side.
    static constexpr int64_t most_pixels = int64_t(1) << 24;
    static constexpr int bytes_per_pixel = 4;

    qvl_framebuffer_grabber() = default;
    virtual ~qvl_framebuffer_grabber();
    qvl_framebuffer_grabber(const qvl_framebuffer_grabber&) = delete;
    qvl_framebuffer_grabber& operator=(const qvl_framebuffer_grabber&) = delete;

    // Sizes the read-back for width x height pixels; 0 x 0 switches grabbing
    // off. A size with a side below 0 or above the largest texture side, or
    // with more than most_pixels pixels, is refused: the size becomes 0 x 0
    // and the answer is false.
    virtual bool set_size(int32_t width, int32_t height);
    // Whether set_size takes the size.
    static bool size_fits(int64_t width, int64_t height);
    // The card's largest texture side (GL_MAX_TEXTURE_SIZE), asked once.
    static int32_t largest_side();

    // Draws the rectangle (texture coordinates of the texture the caller
    // bound on unit 0 with 2D texturing enabled) into the grab and reads it
    // back; nothing for a 0 x 0 size. The caller's framebuffer, viewport,
    // matrices, blending and pack buffer are as before afterwards.
    void grab(double x0, double y0, double x1, double y1);
    // Copies the last grab into the buffer, which holds width x height x 4
    // bytes: R, G, B, A per pixel, or in three-byte mode R, G, B per pixel
    // in the first width x height x 3 bytes (filler behind them from the
    // pack buffer; the rest untouched for small regions). Nothing for a
    // 0 x 0 size.
    void read(uint8_t* buffer) const;

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    int64_t byte_count() const { return int64_t(width_) * height_ * bytes_per_pixel; }
    bool large() const { return byte_count() > largest_direct_bytes; }

    // True: R, G, B, A per pixel; false: R, G, B.
    bool four_byte_mode = true;

private:
    void make_gl_objects();
    void make_target_texture();
    void draw_rectangle(double x0, double y0, double x1, double y1);
    void use_packing_program(double x0, double y0, double x1, double y1);
    void read_back();

    int32_t width_ = 0;
    int32_t height_ = 0;
    std::unique_ptr<qvl_framebufferobject> framebuffer;
    GLuint target_texture = 0;
    // The size the target texture was made for.
    int32_t target_width = 0;
    int32_t target_height = 0;
    GLuint pack_buffer = 0;
    // Bytes of the pack buffer's storage.
    int64_t pack_buffer_bytes = 0;
    std::vector<uint8_t> pixel_buffer;
    GLuint packing_program = 0;
};
