#pragma once
// Video that another program puts into a shared region under /tmp, named and
// sized by a small description file (.qvlbridge): the root QuorvelleBridge
// holds one Bridge element with the attributes type, name, channels, index,
// sizeX and sizeY. The region is type followed by index; the first program
// that opens it writes its header, later ones take the picture size from
// it. A frame is read whenever a non-blocking wait on the region's
// semaphore succeeds. Main thread only.
#include "media/qvl_cached_media.h"
#include "video/qvl_streamtexture.h"

#include <memory>

class video_bridge_region;

class qvl_videobridge : public qvl_cached_media {
public:
    // Region names are at most this long.
    static constexpr size_t longest_region_name = 31;

    qvl_videobridge();
    ~qvl_videobridge() override;

    int get_kind() const override { return media_kind_video_bridge; }
    bool open(const wxString& name) override;
    void get_texture(GLuint& texture, qvl_clip* consumer, uint32_t frame) override;

    // Whether the type can begin a region's file name: letters, digits, "_" and "-".
    static bool usable_type(const std::string& type);

private:
    // Copies the region's frame into the stream; false when another program
    // cut the region short under it.
    bool copy_frame(uint32_t frame);

    std::unique_ptr<qvl_streamtexture> stream_;
    std::unique_ptr<video_bridge_region> region_;
    // The region was cut short: the bridge shows its last frame.
    bool cut_short_ = false;
};
