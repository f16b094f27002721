#pragma once
// A stream texture that keeps one texture per frame number: the consumer asks
// for frame n and gets that frame's texture, or the last one it was shown
// (black before any). A producer hands over one frame at a time and waits
// until the render thread has taken it; the frame's texture is stored once
// the frame's pixels are in it. The textures of the frames that were
// made earliest go back to the texture pool once more than the keep count are
// held; the keep count follows the widest frame offset a consumer asked with.
// With a keep count of 1 it is a plain stream texture.
#include "video/qvl_streamtexture.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>

class qvl_ringstreamtexture : public qvl_streamtexture {
public:
    // No frame: nothing pending.
    static constexpr int64_t no_frame = -33;

    qvl_ringstreamtexture() = default;
    ~qvl_ringstreamtexture() override;

    // With a keep count above 1, waits (about two seconds at most) until the
    // previous frame has been taken; refused when it has not. The frame is
    // pending once its data is in.
    bool submit_written(const frame_writer& write, int64_t length, int64_t frame_number) override;
    // Gives back the textures of trimmed frames, then uploads.
    GLuint upload() override;
    // With a keep count above 1: the texture of the frame being transferred
    // (made on first use), 0 outside a transfer.
    GLuint get_texture_id() override;

    // Render thread: the texture of frame n for a consumer that reads
    // frame_offset frames away from its current one.
    GLuint get_frame_texture(int64_t frame_number, int frame_offset);

    int keep_count() const { return keep_count_; }
    size_t held_frames();

private:
    struct entry {
        GLuint texture;
        int64_t frame;
        int64_t stamp; // global clock when the frame was stored
    };

    void frame_taken() override;
    void trim_textures(int count);
    void store_taken();
    void release_entry(const entry& doomed);

    // How long a producer waits for the pending frame to be taken.
    static constexpr std::chrono::milliseconds pending_wait{2001};

    std::atomic<int64_t> pending_frame_{no_frame};
    std::mutex pending_mutex_; // with the condition, wakes the waiting producer
    std::condition_variable pending_taken_;
    int64_t taken_frame_ = no_frame; // render thread: the frame being transferred
    GLuint taken_texture_ = 0;
    GLuint shown_texture_ = 0; // 0: none shown yet
    std::recursive_mutex ring_mutex_;
    std::map<int64_t, entry> frames_;
    std::atomic<int> keep_count_{1};
    std::deque<entry> release_list_;
};
