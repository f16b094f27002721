#pragma once
// The keystoned output that grabbers read in the benchmarks: an output
// stage whose output is a texture of changing colours, linked while it
// lives. GL context current.
#include "media/qvl_output_stage.h"

#include <GL/glew.h>

#include <cstdint>
#include <vector>

// An RGBA texture of the size with nearest filtering; pixels may be null.
inline GLuint qvl_bench_texture(int width, int height, const void* pixels)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

class qvl_still_output : public qvl_output_stage {
public:
    qvl_still_output(int width, int height)
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<uint8_t>(i * 7 % 251);
        texture_ = qvl_bench_texture(width, height, pixels.data());
        link();
    }
    ~qvl_still_output() override
    {
        unlink();
        glDeleteTextures(1, &texture_);
    }
    qvl_still_output(const qvl_still_output&) = delete;
    qvl_still_output& operator=(const qvl_still_output&) = delete;

    GLuint output_texture(bool) const override { return texture_; }
    GLuint history_texture(int64_t) override { return texture_; }
    GLuint virtual_output_texture() const override { return 0; }
    float averaged_luminance() override { return 0; }
    float opacity() const override { return 1; }

private:
    GLuint texture_ = 0;
};
