#pragma once
// One channel (0 to 3) of the jitter bridge: the latest frame the patching
// environment's plug-in wrote into the channel's shared region, taken when a
// non-blocking wait on the channel's semaphore succeeds. The plug-in's table
// in the control region gives the channel's size, which is fixed at open.
// Main thread only.
#include "media/qvl_cached_media.h"
#include "video/qvl_streamtexture.h"

#include <cstdint>
#include <memory>

class IPCMemory;

class qvl_mediaclassjitter : public qvl_cached_media {
public:
    // The bridge's channels.
    static constexpr int64_t channel_count = 4;
    // The plug-in's largest frame side.
    static constexpr int64_t largest_side = 1023;
    // The control region and its table (entries of the plug-in's layout).
    static const char* const control_name;
    static constexpr int32_t control_size = 4096;
    static constexpr size_t first_entry = 8;
    static constexpr size_t entry_size = 280;
    static constexpr size_t width_offset = 264;
    static constexpr size_t height_offset = 272;

    qvl_mediaclassjitter();
    ~qvl_mediaclassjitter() override;

    int get_kind() const override { return media_kind_jitter; }
    // Opens the channel whose number the name gives as a whole number.
    bool open(const wxString& name) override;
    // Takes the channel's frame when its semaphore is free.
    void get_texture(GLuint& texture, qvl_clip* consumer, uint32_t frame) override;
    wxString default_effect() const override { return "sys_jitter"; }

private:
    // The channel's size from the table; false, reported, when there is none.
    bool read_size(const IPCMemory& control, int64_t index, int64_t& width, int64_t& height);

    std::unique_ptr<IPCMemory> channel_;
    int64_t index_ = 0;
    std::unique_ptr<qvl_streamtexture> stream_;
};
