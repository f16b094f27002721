/*
 * Copies a part of the texture the caller has bound into memory. A grab draws the wanted rectangle
 * into a private texture of the region's size and reads that back; a later read hands the bytes
 * over as RGB or RGBA. Small regions go through a vector and are reordered by the processor, while
 * large ones wait in a pixel pack buffer, already in their final order. The size is set first,
 * then comes grab, then read, with the OpenGL context current.
 */
#include "keystone/qvl_framebuffer_grabber.h"

#include "core/qvl_gldraw.h"
#include "core/qvl_glprogram.h"
#include "core/qvl_glstate_guard.h"
#include "core/qvl_pbo_guard.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

const int packing_three_byte_stride = 3;

// Three-byte mode of a large region: writes the stream R, G, B, R, G, B, ...
// of the grab pixels, four stream bytes a fragment, for the read-back in BGRA
// order; each grab pixel is sampled at its centre, as the plain draw of the
// four-byte mode samples it, and stream bytes beyond the last pixel are 255.
const char* const packing_source = R"(#version 130
uniform sampler2D TSAMP0;
uniform ivec2 info;
uniform vec4 texture_coords;

float stream_byte(int m)
{
    int p = m / 3;
    int column = p % info.x;
    int row = p / info.x;
    if (row >= info.y)
        return 1.0;
    vec2 grab = (vec2(column, row) + 0.5) / vec2(info.xy);
    vec4 texel = texture2D(TSAMP0, texture_coords.xy + grab * (texture_coords.zw - texture_coords.xy));
    int channel = m - 3 * p;
    return channel == 0 ? texel.r : channel == 1 ? texel.g : texel.b;
}

void main(void)
{
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    int n = (pixel.y * info.x + pixel.x) * 4;
    gl_FragColor = vec4(stream_byte(n + 2), stream_byte(n + 1), stream_byte(n), stream_byte(n + 3));
}
)";

GLint grab_bound_texture()
{
    GLint texture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    return texture;
}

} // namespace

qvl_framebuffer_grabber::~qvl_framebuffer_grabber()
{
    // The names stay 0 until a grab makes the objects, so a grabber that never drew makes none of
    // these calls; otherwise the context has to be current.
    if (pack_buffer != 0)
        glDeleteBuffers(1, &pack_buffer);
    if (target_texture != 0)
        glDeleteTextures(1, &target_texture);
    if (packing_program != 0)
        glDeleteProgram(packing_program);
}

int32_t qvl_framebuffer_grabber::largest_side()
{
    static GLint largest = 0;
    // The limit is kept once known; while it is still 0, as after a query without a current
    // context, it is asked for again.
    if (largest <= 0)
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    return largest;
}

bool qvl_framebuffer_grabber::size_fits(int64_t width, int64_t height)
{
    const int64_t side = largest_side();
    // The sides are checked before the product, which cannot overflow in 64 bits. A side of 0
    // fits.
    return width >= 0 && height >= 0 && width <= side && height <= side && width * height <= most_pixels;
}

bool qvl_framebuffer_grabber::set_size(int32_t width, int32_t height)
{
    const bool fits = size_fits(width, height);
    // A refused size leaves a region of 0 x 0, for which grab and read do nothing.
    width_ = fits ? width : 0;
    height_ = fits ? height : 0;
    // Large regions are read into the pack buffer.
    std::vector<uint8_t>(large() ? 0 : static_cast<size_t>(byte_count())).swap(pixel_buffer);
    return fits;
}

void qvl_framebuffer_grabber::make_gl_objects()
{
    if (!framebuffer)
        framebuffer = std::make_unique<qvl_framebufferobject>();
    if (pack_buffer == 0)
        glGenBuffers(1, &pack_buffer);
    if (packing_program == 0)
        packing_program = make_gl_program_with_fragment_shader(packing_source);
    if (target_width != width_ || target_height != height_)
        make_target_texture();
}

// The grab is drawn into a texture of exactly its size, kept from grab to
// grab until the size changes.
void qvl_framebuffer_grabber::make_target_texture()
{
    if (target_texture == 0)
        glGenTextures(1, &target_texture);
    glBindTexture(GL_TEXTURE_2D, target_texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    target_width = width_;
    target_height = height_;
}

void qvl_framebuffer_grabber::grab(double x0, double y0, double x1, double y1)
{
    if (width_ == 0 || height_ == 0)
        return;
    // Making the target texture binds it: the caller's source goes back on
    // unit 0.
    glActiveTexture(GL_TEXTURE0);
    const GLint source = grab_bound_texture();
    make_gl_objects();
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(source));
    const qvl_pbo_guard pack_binding(true);
    {
        const qvl_glstate_guard state;
        framebuffer->bind();
        framebuffer->attach_texture(target_texture);
        glDrawBuffer(GL_COLOR_ATTACHMENT0);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        draw_rectangle(x0, y0, x1, y1);
        read_back();
    }
}

void qvl_framebuffer_grabber::draw_rectangle(double x0, double y0, double x1, double y1)
{
    // The viewport is the whole target and the quad fills it, so each fragment is one target
    // pixel. (x0, y0) falls on the lower left corner, which is read back first.
    glViewport(0, 0, width_, height_);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_RECTANGLE);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl_set_color({1, 1, 1, 1});
    // A small three-byte region is drawn plainly, since read drops its alpha bytes later.
    if (large() && !four_byte_mode)
        use_packing_program(x0, y0, x1, y1);
    glBegin(GL_QUADS);
    glTexCoord2d(x0, y0);
    glVertex2f(0, 0);
    glTexCoord2d(x0, y1);
    glVertex2f(0, 1);
    glTexCoord2d(x1, y1);
    glVertex2f(1, 1);
    glTexCoord2d(x1, y0);
    glVertex2f(1, 0);
    glEnd();
    glUseProgram(0);
}

void qvl_framebuffer_grabber::use_packing_program(double x0, double y0, double x1, double y1)
{
    // The shader goes by gl_FragCoord, not by the quad's texture coordinates. In a region 2 wide,
    // fragment (1, 0) has n = 4 and holds stream bytes 4 to 7: green and blue of pixel 1, then red
    // and green of pixel 2, which lies in column 0 of row 1.
    glUseProgram(packing_program);
    glUniform1i(glGetUniformLocation(packing_program, "TSAMP0"), 0);
    glUniform2i(glGetUniformLocation(packing_program, "info"), width_, height_);
    glUniform4f(glGetUniformLocation(packing_program, "texture_coords"), static_cast<GLfloat>(x0),
                static_cast<GLfloat>(y0), static_cast<GLfloat>(x1), static_cast<GLfloat>(y1));
}

void qvl_framebuffer_grabber::read_back()
{
    void* into = pixel_buffer.data();
    if (large()) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, pack_buffer);
        // The buffer only grows; a smaller region reuses the storage of a larger one.
        if (pack_buffer_bytes < byte_count()) {
            glBufferData(GL_PIXEL_PACK_BUFFER, byte_count(), nullptr, GL_STREAM_READ);
            pack_buffer_bytes = byte_count();
        }
        // With a pack buffer bound, glReadPixels takes the pointer as an offset, so null means the
        // buffer's start.
        into = nullptr;
        // Four bytes a pixel come back as drawn, R, G, B, A.
        if (four_byte_mode) {
            glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, into);
            return;
        }
    }
    // On a little-endian machine the bytes arrive as B, G, R, A. The packing shader puts its first
    // stream byte in blue and its third in red, so its stream arrives in order.
    glReadPixels(0, 0, width_, height_, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, into);
}

void qvl_framebuffer_grabber::read(uint8_t* buffer) const
{
    if (width_ == 0 || height_ == 0)
        return;
    if (large()) {
        // No large grab has made enough storage for this size yet; the caller's buffer is left
        // untouched.
        if (pack_buffer_bytes < byte_count())
            return;
        const qvl_pbo_guard pack_binding(true);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, pack_buffer);
        // The caller's buffer has to hold byte_count() bytes. Their layout was settled by the mode
        // in force during the grab.
        glGetBufferSubData(GL_PIXEL_PACK_BUFFER, 0, byte_count(), buffer);
        return;
    }
    const size_t pixels = pixel_buffer.size() / bytes_per_pixel;
    // In three-byte mode pixel 2 goes to bytes 6 to 8, and its alpha is left out.
    const size_t stride = four_byte_mode ? bytes_per_pixel : packing_three_byte_stride;
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* bgra = &pixel_buffer[i * bytes_per_pixel];
        uint8_t* out = buffer + i * stride;
        out[0] = bgra[2];
        out[1] = bgra[1];
        out[2] = bgra[0];
        if (four_byte_mode)
            out[3] = bgra[3];
    }
}
