#pragma once
// One channel (0 to 3) of the jitter bridge: the latest frame the patching
// environment's plug-in wrote into the channel's shared region. The plug-in's
// table in the control region gives the channel's size, which is fixed at
// open; the channel's frame sequence number there tells when a new frame is
// whole (see qvl_frame_sequence), so no semaphore is taken per frame and a
// frame being written is never shown. Main thread only.
#include "media/qvl_cached_media.h"
#include "video/qvl_streamtexture.h"

#include <cstdint>
#include <memory>
#include <vector>

class IPCMemory;

class qvl_mediaclassjitter : public qvl_cached_media {
public:
    qvl_mediaclassjitter();
    ~qvl_mediaclassjitter() override;

    int get_kind() const override { return media_kind_jitter; }
    // Opens the channel whose number the name gives as a whole number.
    bool open(const wxString& name) override;
    // Takes the channel's frame when a new one is whole.
    void get_texture(GLuint& texture, qvl_clip* consumer, uint32_t frame) override;
    wxString default_effect() const override { return "sys_jitter"; }

private:
    // The channel's size from the table; false, reported, when there is none.
    bool read_size(const IPCMemory& control, int64_t index, int64_t& width, int64_t& height);

    // Copies a new whole frame into frame_; false when there is none.
    bool copy_new_frame();
    // Reports that another program cut a shared region short.
    void report_cut_short() const;

    std::unique_ptr<IPCMemory> control_;
    std::unique_ptr<IPCMemory> channel_;
    int64_t index_ = 0;
    // The sequence number of the frame in frame_ (odd: none yet).
    uint64_t shown_sequence_ = 1;
    // A region was cut short under the channel: it shows its last frame.
    bool cut_short_ = false;
    std::vector<uint8_t> frame_;
    std::unique_ptr<qvl_streamtexture> stream_;
};
