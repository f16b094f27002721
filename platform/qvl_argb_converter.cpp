/*
 * Converts a frame in one or two steps: YUYV and RGB go straight to the scaler, while a JPEG is
 * first decoded and its picture then takes the same path. The decoder and the scaler are made on
 * first use and kept for later frames, so one converter must not serve two threads at once.
 */
#include "platform/qvl_argb_converter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdint>

qvl_argb_converter::qvl_argb_converter(int width, int height) : width_(width), height_(height) {}

qvl_argb_converter::~qvl_argb_converter()
{
    sws_freeContext(scaler_);
    avcodec_free_context(&jpeg_);
    av_frame_free(&picture_);
    av_packet_free(&packet_);
}

bool qvl_argb_converter::convert(source_format format, const uint8_t* frame, size_t bytes, int frame_width,
                                 int frame_height, int row_bytes, uint8_t* argb)
{
    if (!frame || frame_width <= 0 || frame_height <= 0 || width_ <= 0 || height_ <= 0)
        return false;
    if (format == source_format::mjpeg)
        return convert_jpeg(frame, bytes, argb);
    const int pixel_bytes = format == source_format::yuyv ? 2 : 3;
    // The last row needs only its pixels, not its padding: 640 x 480 YUYV with rows of 1344 bytes
    // needs 1344 x 479 + 1280 = 645056 bytes. The first test also keeps a negative row length out
    // of the cast.
    if (row_bytes < frame_width * pixel_bytes ||
        bytes < static_cast<size_t>(row_bytes) * static_cast<size_t>(frame_height - 1) +
                    static_cast<size_t>(frame_width) * pixel_bytes)
        return false;
    const uint8_t* const planes[4] = {frame, nullptr, nullptr, nullptr};
    const int rows[4] = {row_bytes, 0, 0, 0};
    return scale(planes, rows, format == source_format::yuyv ? AV_PIX_FMT_YUYV422 : AV_PIX_FMT_RGB24, frame_width,
                 frame_height, argb);
}

bool qvl_argb_converter::convert_jpeg(const uint8_t* frame, size_t bytes, uint8_t* argb)
{
    if (!jpeg_) {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
        jpeg_ = codec ? avcodec_alloc_context3(codec) : nullptr;
        picture_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        if (!jpeg_ || !picture_ || !packet_ || avcodec_open2(jpeg_, codec, nullptr) < 0) {
            avcodec_free_context(&jpeg_);
            return false;
        }
    }
    // Packet sizes are int, hence the upper limit. The frame is copied because the decoder needs
    // padding behind the data, which av_new_packet adds.
    if (bytes == 0 || bytes > static_cast<size_t>(INT32_MAX) || av_new_packet(packet_, static_cast<int>(bytes)) < 0)
        return false;
    std::copy(frame, frame + bytes, packet_->data);
    const bool decoded =
        avcodec_send_packet(jpeg_, packet_) >= 0 && avcodec_receive_frame(jpeg_, picture_) >= 0;
    av_packet_unref(packet_);
    if (!decoded)
        return false;
    // Size and format come from the decoded picture, not from what the caller stated. It is
    // released only after scaling, which reads its planes.
    const bool scaled = scale(picture_->data, picture_->linesize, picture_->format, picture_->width,
                              picture_->height, argb);
    av_frame_unref(picture_);
    return scaled;
}

bool qvl_argb_converter::scale(const uint8_t* const planes[], const int row_bytes[], int pixel_format,
                               int frame_width, int frame_height, uint8_t* argb)
{
    // Gives back the same context while sizes and format stay the same, else frees it and makes
    // another, so the old pointer must be replaced by the result.
    scaler_ = sws_getCachedContext(scaler_, frame_width, frame_height, static_cast<AVPixelFormat>(pixel_format),
                                   width_, height_, AV_PIX_FMT_ARGB, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!scaler_)
        return false;
    uint8_t* const target[4] = {argb, nullptr, nullptr, nullptr};
    const int target_rows[4] = {width_ * 4, 0, 0, 0};
    return sws_scale(scaler_, planes, row_bytes, 0, frame_height, target, target_rows) > 0;
}
