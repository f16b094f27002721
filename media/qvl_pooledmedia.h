#pragma once
// The base of media whose frames live in the frame buffers, decoded or as
// packed cache data, and which several clips may show at different frames:
// every consumer gets a texture of its own from the texture pool, and one
// process-wide scratch buffer serves every upload. OpenGL and the consumer
// map are main-thread only.
#include "media/qvl_cached_media.h"

#include <map>

class qvl_pooledmedia : public qvl_cached_media {
public:
    bool set_format(uint32_t w, uint32_t h, uint32_t n, bool dxt5_frames, bool raw_frames,
                    float ms) override;
    // Removing a consumer hands its own texture back to the pool.
    void set_consumer(bool add, const qvl_ptr<qvl_clip>& consumer) override;
    // The consumer's own texture goes back to the pool (a clip that only
    // shows a stored preview); it gets a new one at its next request.
    void release_consumer(qvl_clip* consumer) override;
    // Whether the consumer holds a texture of its own.
    bool holds_texture_for(const qvl_clip* consumer) const;
    // Fills a texture of the consumer from the frame's data; a frame without
    // data answers the consumer's own texture, or the black texture.
    void get_texture(GLuint& texture, qvl_clip* consumer, uint32_t frame) override;
    // True until the first texture request.
    bool awaiting_first_frame() const override { return awaiting_first_texture; }

    // When the file cache becomes complete, drops the decoded frames (not
    // those already read from a chunk) and
    // resets the clips that show the medium, once.
    void set_cache_complete(bool complete) override;

    // Frees the scratch buffer of all pooled media (media manager teardown).
    static void free_scratch_buffer();

private:
    // The consumer's own texture, keyed by its widget id (0 without consumer).
    GLuint& consumer_texture(qvl_clip* consumer);
    // Shows the frame, as holding data of the format, in a texture of the
    // consumer; false (the black texture) when the frame cannot be read so.
    bool show_frame(GLuint& texture, qvl_clip* consumer, qvl_cachedframe* buffer, int32_t format);
    // Reads the frame, as holding data of the format, into the scratch buffer
    // and uploads it into the bound texture; false when the frame cannot be
    // read so.
    bool upload(qvl_cachedframe& frame, int32_t format);

    std::map<uint32_t, GLuint> consumer_textures;
    bool awaiting_first_texture = true;
};
