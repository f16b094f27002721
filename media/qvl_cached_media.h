#pragma once
// The base of every medium: the media manager makes one per opened file and
// shares it between all its consumers. A medium that decodes on a thread of
// its own publishes its frame size when the decoding is done, so the size is
// read atomically.
#include <GL/glew.h>

#include <atomic>
#include <cstdint>

class qvl_clip;

class qvl_cached_media {
public:
    qvl_cached_media() = default;
    virtual ~qvl_cached_media() = default;
    qvl_cached_media(const qvl_cached_media&) = delete;
    qvl_cached_media& operator=(const qvl_cached_media&) = delete;

    // Writes the OpenGL texture of the frame into texture (callers start with
    // the black texture); the consumer may be none.
    virtual void get_texture(GLuint& texture, qvl_clip* consumer, uint32_t frame) = 0;

    // Frame size in pixels; a still picture reports 1 x 1 until it is decoded.
    uint32_t picture_width() const { return width; }
    uint32_t picture_height() const { return height; }

protected:
    std::atomic<uint32_t> width{0};
    std::atomic<uint32_t> height{0};
};
