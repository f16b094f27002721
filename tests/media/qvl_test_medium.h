#pragma once
// A picture-folder medium of the tests (kind 2): its frames are noise made
// from the frame index, written into the frame buffer when loaded. Frames
// may load slowly.
#include "media/qvl_cached_media.h"
#include "media/qvl_cachedframe.h"

#include <wx/utils.h>

#include <atomic>
#include <cstdint>
#include <vector>

class qvl_test_medium : public qvl_cached_media {
public:
    qvl_test_medium(uint32_t frame_width, uint32_t frame_height, uint32_t frames,
                    bool dxt5_frames = false, bool raw_frames = false)
        : format_width(frame_width), format_height(frame_height), format_frames(frames),
          format_dxt5(dxt5_frames), format_raw(raw_frames)
    {
        kind = media_kind_picture_folder;
    }

    int get_kind() const override { return media_kind_picture_folder; }

    bool open(const wxString& name) override
    {
        set_file(name);
        return set_format(format_width, format_height, format_frames, format_dxt5, format_raw, 40);
    }

    void get_texture(GLuint& texture, qvl_clip*, uint32_t) override { texture = 0; }

    void load_frame(uint32_t frame, int) override
    {
        if (load_delay_ms > 0)
            wxMilliSleep(load_delay_ms);
        const std::vector<unsigned char> pixels = frame_pixels(frame);
        get_frame_buffer(frame)->set_data(pixels.data(), int32_t(pixels.size()), GL_BGRA);
    }

    // The B, G, R, A bytes of the frame.
    std::vector<unsigned char> frame_pixels(uint32_t frame) const
    {
        std::vector<unsigned char> pixels(size_t(format_width) * format_height * 4);
        uint32_t state = 2463534242u ^ (frame * 2654435761u);
        for (unsigned char& byte : pixels) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            byte = uint8_t(state);
        }
        return pixels;
    }

    std::atomic<unsigned long> load_delay_ms{0};

private:
    uint32_t format_width, format_height, format_frames;
    bool format_dxt5, format_raw;
};
