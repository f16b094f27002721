/*
 * Pixels go from the source texture to a target texture, on to a pixel-pack buffer, and end in a
 * CPU block. The drawing function takes its read step as a callback, which the class fills with
 * its pack-buffer copy. The class creates its GL objects once and reuses them on each run, so the
 * context must be current from construction through destruction.
 */
#pragma once
// The bare GL work a grabber's benchmarks compare with: a rectangle of a
// texture drawn into a framebuffer object and read back. GL context current.
#include "bench/qvl_still_output.h"
#include "keystone/qvl_keystone2grabber.h"

#include <GL/glew.h>

#include <cstring>
#include <functional>
#include <vector>

// Draws the rectangle of the texture into the framebuffer of the size, runs
// the read while that is bound, and restores the state.
inline void qvl_bench_draw_region(GLuint framebuffer, int width, int height, const qvl_keystone2grabber::rectangle& r,
                                  GLuint texture, const std::function<void()>& read)
{
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    // Texture coordinates are fractions of the texture: x0 = 0.25 and x1 = 0.75 stretch its middle
    // half across the full target width.
    glTexCoord2d(r.x0, r.y0);
    glVertex2d(0, 0);
    glTexCoord2d(r.x1, r.y0);
    glVertex2d(1, 0);
    glTexCoord2d(r.x1, r.y1);
    glVertex2d(1, 1);
    glTexCoord2d(r.x0, r.y1);
    glVertex2d(0, 1);
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
    read();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    // Unbound before the attributes are popped, because the saved draw buffer belongs to the
    // framebuffer bound at that moment. Framebuffer 0 stays bound afterwards, whatever the caller
    // had.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPopAttrib();
}

// The rectangle read back through a pixel-pack buffer and copied out.
class qvl_bench_readback {
public:
    qvl_bench_readback(int width, int height, GLuint source)
        : width_(width), height_(height), source_(source), block_(static_cast<size_t>(width) * height * 4)
    {
        target_ = qvl_bench_texture(width, height, nullptr);
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target_, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glGenBuffers(1, &pack_buffer_);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, pack_buffer_);
        // Same size as block_, so the copy in run fits exactly: 64 x 32 pixels take 8192 bytes.
        glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(block_.size()), nullptr, GL_STREAM_READ);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    }
    ~qvl_bench_readback()
    {
        glDeleteBuffers(1, &pack_buffer_);
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteTextures(1, &target_);
    }
    qvl_bench_readback(const qvl_bench_readback&) = delete;
    qvl_bench_readback& operator=(const qvl_bench_readback&) = delete;

    void run(const qvl_keystone2grabber::rectangle& r)
    {
        qvl_bench_draw_region(framebuffer_, width_, height_, r, source_, [&] {
            glBindBuffer(GL_PIXEL_PACK_BUFFER, pack_buffer_);
            // With a pack buffer bound, the null pointer means offset 0 in that buffer.
            glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            // Mapping waits for the read to finish, so the GPU's work counts in the run. If it
            // fails, block_ keeps its earlier contents.
            if (const void* mapped = glMapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY)) {
                std::memcpy(block_.data(), mapped, block_.size());
                glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
            }
            glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        });
    }

private:
    int width_;
    int height_;
    // Borrowed: the destructor leaves it alone, so it must outlive the runs.
    GLuint source_;
    std::vector<uint8_t> block_;
    GLuint target_ = 0;
    GLuint framebuffer_ = 0;
    GLuint pack_buffer_ = 0;
};
