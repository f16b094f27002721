#pragma once
// The source end of a network stream: the grabber hands each grabbed picture
// (R, G, B, A per pixel, rows in the order of the grab: the grabber's
// handles as its settings dialog places them make the first row the
// region's top row) over into the source's
// buffer; each pull of the stream converts the picture handed over last to
// planar YUV 4:2:0 and codes it with the stream's encoder. A pull never
// waits for a new picture: pictures repeat or are skipped as the grabber's
// and the stream's paces differ.
//
// The hand-over runs on the main thread, everything else on the stream's
// thread; the hand-over lock keeps the copy in and the taking out apart (a
// pull takes a new picture by swapping buffers, without a copy).
#include "core/qvl_aligned_allocator.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

extern "C" {
struct SwsContext;
}

class FFMPEGEncoder;

class Quorvelle_GrabberSource {
public:
    static constexpr int64_t hand_over_pixel_bytes = 4;

    Quorvelle_GrabberSource(FFMPEGEncoder& encoder, std::mutex& hand_over_lock);
    ~Quorvelle_GrabberSource();
    Quorvelle_GrabberSource(const Quorvelle_GrabberSource&) = delete;
    Quorvelle_GrabberSource& operator=(const Quorvelle_GrabberSource&) = delete;

    // Sizes the hand-over buffer; false (and no buffer) when it cannot be
    // had. The same size again keeps everything.
    bool set_size(int32_t width, int32_t height);
    // With the hand-over lock held by the caller: lets write fill the
    // hand-over buffer when it is of width x height; whether it did.
    bool hand_over(int32_t width, int32_t height, const std::function<void(uint8_t*)>& write);
    // Codes the picture handed over last into destination (destination_size
    // bytes); the coded bytes, 0 when there is nothing to send.
    int64_t pull(uint8_t* destination, int64_t destination_size);

    // Microseconds a picture lasts: 1000000 / the encoder's frame rate.
    uint32_t picture_duration() const { return duration; }
    int32_t hand_over_width() const { return width_; }
    int32_t hand_over_height() const { return height_; }

private:
    bool prepare_pictures();
    void convert();

    FFMPEGEncoder& encoder_;
    std::mutex& lock_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    qvl_aligned_bytes hand_over_buffer;
    SwsContext* conversion = nullptr;
    uint32_t duration = 0;
    // The picture being converted; the hand-over buffer and it change
    // places when a new picture was handed over.
    qvl_aligned_bytes source_picture;
    bool fresh = false;
    qvl_aligned_bytes converted_picture;
};
