#pragma once
// The encoder of a network stream: planar YUV 4:2:0 pictures in, MPEG-2
// intra pictures out, one coded picture per call. The container only serves
// to create a picture stream and a sound stream; nothing is written to a
// file, and the sound encoder is opened but never fed.
//
// An encoder belongs to the thread that made it: every call runs there.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <string>

class FFMPEGEncoder {
public:
    // Bytes per pixel of the largest picture a caller may pass, and of the
    // space a caller offers for the coded picture.
    static constexpr int64_t picture_buffer_pixel_bytes = 4;

    // A failed step writes its message to standard output and leaves the
    // encoder not valid().
    FFMPEGEncoder(const std::string& container, const std::string& video_encoder, const std::string& audio_encoder,
                  int32_t width, int32_t height, int32_t video_bit_rate, int32_t audio_bit_rate, int32_t sample_rate,
                  int32_t channels);
    virtual ~FFMPEGEncoder();
    FFMPEGEncoder(const FFMPEGEncoder&) = delete;
    FFMPEGEncoder& operator=(const FFMPEGEncoder&) = delete;

    bool valid() const { return ready; }
    // The message of the failed construction step, empty when valid.
    const std::string& failure() const { return failure_message; }

    // Codes the picture (picture_size bytes: the Y, U and V planes of the
    // encoder's size without padding) into destination, which holds
    // destination_size bytes. The coded bytes, 0 for a picture of another
    // size, an encoder error or a coded picture that does not fit.
    int64_t encode_video_frame(uint8_t* destination, int64_t destination_size, const uint8_t* picture,
                               int64_t picture_size);

    AVPixelFormat get_pixel_format() const { return AV_PIX_FMT_YUV420P; }
    int32_t get_width() const { return width_; }
    int32_t get_height() const { return height_; }
    int32_t get_frame_rate() const { return frame_rate; }
    // Bytes of one uncompressed picture of the encoder's size.
    int64_t picture_bytes() const;
    int64_t picture_buffer_size() const { return picture_buffer_bytes; }
    // Whether the picture stream keeps its headers in the codec's extra data.
    bool global_header() const;

private:
    bool fail(const std::string& message);
    bool open_streams(const std::string& container, int32_t video_bit_rate, int32_t audio_bit_rate,
                      int32_t sample_rate, int32_t channels);
    bool open_video_encoder(const std::string& name);
    bool open_audio_encoder(const std::string& name);

    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t frame_rate = 25;
    const AVOutputFormat* output_format = nullptr;
    AVFormatContext* format_context = nullptr;
    AVStream* audio_stream = nullptr;
    AVCodecContext* audio_context = nullptr;
    AVStream* video_stream = nullptr;
    AVCodecContext* video_context = nullptr;
    int64_t picture_buffer_bytes = 0;
    AVFrame* picture = nullptr;
    AVPacket* packet = nullptr;
    int64_t next_pts = 0;
    bool ready = false;
    std::string failure_message;
};
