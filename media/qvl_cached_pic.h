#pragma once
// A still picture (medium kind 4): decoded on a thread of its own, then
// uploaded by the first texture request into a texture of its own. A picture
// above the static-texture limit is held DXT5-compressed and uploaded again
// into a frame texture at every request.
#include "media/qvl_cached_media.h"

#include <wx/thread.h>

#include <atomic>
#include <memory>

class qvl_cached_pic : public qvl_cached_media, public wxThread {
public:
    qvl_cached_pic();
    ~qvl_cached_pic() override;

    int get_kind() const override { return media_kind_picture; }
    bool open(const wxString& name) override;
    void get_texture(GLuint& texture, qvl_clip* consumer, uint32_t frame) override;
    bool reloads_on_access() const override { return true; }

protected:
    ExitCode Entry() override;

private:
    bool too_big_for_static_texture() const;
    unsigned char* decode();

    GLuint texture_id = 0;
    int32_t dxt_bytes = 0;
    int32_t max_edge = 0;
    uint64_t pixel_bytes = 0;
    std::atomic<unsigned char*> pixels{nullptr};
    bool started = false;
};

// Picture threads decoding at the moment.
extern std::atomic<int> pictures_loading;

// The bytes (width x height x 4) above which a picture is no longer kept as
// a plain texture: "/media/images/" image_maxbytes_for_static_texture.
uint32_t static_texture_limit();
