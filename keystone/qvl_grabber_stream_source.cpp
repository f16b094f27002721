/*
 * Converts grabbed RGBA pictures to the encoder's pixel format and encodes one on each successful
 * pull. A picture passes through three buffers: write fills hand_over_buffer, pull swaps that with
 * source_picture, and convert turns source_picture into converted_picture for the encoder.
 * set_size must have given the buffers a size before hand_over or pull yields a picture. The fresh
 * flag, set by hand_over and cleared by pull, tells whether a swap is due.
 */
#include "keystone/qvl_grabber_stream_source.h"

#include "keystone/qvl_ffmpeg_encoder.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <new>

namespace {

const uint32_t source_microseconds = 1000000;

} // namespace

// The integer division drops the remainder: 30 pictures a second give 33333 microseconds.
Quorvelle_GrabberSource::Quorvelle_GrabberSource(FFMPEGEncoder& encoder, std::mutex& hand_over_lock)
    : encoder_(encoder), lock_(hand_over_lock),
      duration(source_microseconds / static_cast<uint32_t>(encoder.get_frame_rate()))
{
}

Quorvelle_GrabberSource::~Quorvelle_GrabberSource()
{
    sws_freeContext(conversion);
}

bool Quorvelle_GrabberSource::set_size(int32_t width, int32_t height)
{
    std::lock_guard<std::mutex> hold(lock_);
    if (width == width_ && height == height_)
        return true;
    sws_freeContext(conversion);
    conversion = nullptr;
    const size_t bytes = static_cast<size_t>(int64_t(width) * height * hand_over_pixel_bytes);
    try {
        hand_over_buffer.assign(bytes, 0);
        source_picture.assign(bytes, 0);
    } catch (const std::bad_alloc&) {
        // Empty buffers and a 0 x 0 size make hand_over refuse, and let a later call with the same
        // size try the allocation again.
        hand_over_buffer = {};
        source_picture = {};
        width_ = height_ = 0;
        return false;
    }
    fresh = false;
    width_ = width;
    height_ = height;
    conversion = sws_getContext(width, height, AV_PIX_FMT_RGBA, width, height, encoder_.get_pixel_format(),
                                SWS_BICUBIC, nullptr, nullptr, nullptr);
    return true;
}

bool Quorvelle_GrabberSource::hand_over(int32_t width, int32_t height, const std::function<void(uint8_t*)>& write)
{
    if (hand_over_buffer.empty() || width != width_ || height != height_)
        return false;
    write(hand_over_buffer.data());
    fresh = true;
    return true;
}

bool Quorvelle_GrabberSource::prepare_pictures()
{
    if (!converted_picture.empty())
        return true;
    try {
        converted_picture.assign(static_cast<size_t>(encoder_.picture_bytes()), 0);
    } catch (const std::bad_alloc&) {
        converted_picture = {};
        return false;
    }
    return !converted_picture.empty();
}

void Quorvelle_GrabberSource::convert()
{
    const int width = encoder_.get_width();
    const int height = encoder_.get_height();
    const uint8_t* planes[4] = {source_picture.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {width * static_cast<int>(hand_over_pixel_bytes), 0, 0, 0};
    uint8_t* converted[4] = {};
    int converted_strides[4] = {};
    // An alignment of 1 leaves no padding between rows, so the planes lie back to back in the one
    // block the encoder gets.
    av_image_fill_arrays(converted, converted_strides, converted_picture.data(), encoder_.get_pixel_format(), width,
                         height, 1);
    sws_scale(conversion, planes, strides, 0, height, converted, converted_strides);
}

int64_t Quorvelle_GrabberSource::pull(uint8_t* destination, int64_t destination_size)
{
    if (!prepare_pictures())
        return 0;
    {
        // The picture handed over last changes places with the one the
        // grabber may overwrite next.
        std::lock_guard<std::mutex> hold(lock_);
        if (width_ != encoder_.get_width() || height_ != encoder_.get_height() || !conversion)
            return 0;
        // Without a new picture the buffers stay put: source_picture still holds the last one to
        // repeat, and a swap would bring back an older one.
        if (fresh)
            hand_over_buffer.swap(source_picture);
        fresh = false;
    }
    convert();
    return encoder_.encode_video_frame(destination, destination_size, converted_picture.data(),
                                       static_cast<int64_t>(converted_picture.size()));
}
