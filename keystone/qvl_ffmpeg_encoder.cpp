/*
 * Turns raw pictures held by the caller into coded ones with libavcodec. Construction runs in a
 * fixed order: the streams and both codec contexts are set up, then the video and the audio
 * encoder are opened by name; the first failing step stops the rest, keeps its message and leaves
 * the object unready. The frame and the packet made while opening the video encoder are reused by
 * every coding call, so calls must not overlap.
 */
#include "keystone/qvl_ffmpeg_encoder.h"

extern "C" {
#include <libavutil/imgutils.h>
}

#include <cstdio>
#include <cstring>

namespace {

// Frees nothing: the buffer belongs to the caller.
void keep_callers_picture(void*, uint8_t*) {}

// The picture pace: 25 pictures per second.
const AVRational encoder_time_base{1, 25};
// Every picture is coded as an intra picture.
const int encoder_gop_size = 0;
// The containers whose streams keep their headers in the codec's extra data.
const char* const global_header_containers[] = {"mp4", "mov", "3gp"};

bool encoder_wants_global_header(const char* container)
{
    for (const char* name : global_header_containers) {
        if (std::strcmp(container, name) == 0)
            return true;
    }
    return false;
}

} // namespace

// The size limit is multiplied in 64 bits: 1920 x 1080 allows 8294400 bytes, while one 4:2:0
// picture of that size takes 3110400.
FFMPEGEncoder::FFMPEGEncoder(const std::string& container, const std::string& video_encoder,
                             const std::string& audio_encoder, int32_t width, int32_t height, int32_t video_bit_rate,
                             int32_t audio_bit_rate, int32_t sample_rate, int32_t channels)
    : width_(width), height_(height), picture_buffer_bytes(int64_t(width) * height * picture_buffer_pixel_bytes)
{
    ready = open_streams(container, video_bit_rate, audio_bit_rate, sample_rate, channels) &&
            open_video_encoder(video_encoder) && open_audio_encoder(audio_encoder);
}

// This also runs after a failed construction, when some members are still null, which these free
// calls accept. The streams are freed with the format context.
FFMPEGEncoder::~FFMPEGEncoder()
{
    avcodec_free_context(&video_context);
    avcodec_free_context(&audio_context);
    av_packet_free(&packet);
    av_frame_free(&picture);
    avformat_free_context(format_context);
}

bool FFMPEGEncoder::fail(const std::string& message)
{
    failure_message = message;
    std::fputs(message.c_str(), stdout);
    std::fflush(stdout);
    return false;
}

bool FFMPEGEncoder::open_streams(const std::string& container, int32_t video_bit_rate, int32_t audio_bit_rate,
                                 int32_t sample_rate, int32_t channels)
{
    output_format = av_guess_format(container.c_str(), nullptr, nullptr);
    if (!output_format)
        return fail("output format not found.\n");
    format_context = avformat_alloc_context();
    if (!format_context)
        return fail("could not alloc memory.\n");
    format_context->oformat = output_format;
    format_context->flags |= AVFMT_NOFILE;
    video_stream = avformat_new_stream(format_context, nullptr);
    video_context = avcodec_alloc_context3(nullptr);
    if (!video_stream || !video_context)
        return fail("could not alloc video stream.\n");
    video_context->codec_type = AVMEDIA_TYPE_VIDEO;
    // avcodec_open2 refuses an encoder of another codec id, so the video encoder's name has to be
    // that of an MPEG-2 one.
    video_context->codec_id = AV_CODEC_ID_MPEG2VIDEO;
    video_context->bit_rate = video_bit_rate;
    video_context->width = width_;
    video_context->height = height_;
    video_context->time_base = encoder_time_base;
    video_context->framerate = av_inv_q(encoder_time_base);
    video_context->gop_size = encoder_gop_size;
    video_context->pix_fmt = get_pixel_format();
    // Without it the encoder keeps the first picture back, and a call would
    // not return the picture passed in.
    video_context->flags = AV_CODEC_FLAG_LOW_DELAY;
    // This has to follow the plain assignment above, which would clear the flag, and to come
    // before the encoder is opened.
    if (encoder_wants_global_header(output_format->name))
        video_context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    video_stream->time_base = encoder_time_base;
    audio_stream = avformat_new_stream(format_context, nullptr);
    audio_context = avcodec_alloc_context3(nullptr);
    if (!audio_stream || !audio_context)
        return fail("could not alloc audio stream.\n");
    audio_context->codec_type = AVMEDIA_TYPE_AUDIO;
    audio_context->codec_id = AV_CODEC_ID_MP2;
    audio_context->bit_rate = audio_bit_rate;
    audio_context->sample_rate = sample_rate;
    // The named sound encoder has to take interleaved 16-bit samples; one that does not is refused
    // when it is opened.
    audio_context->sample_fmt = AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&audio_context->ch_layout, channels);
    return true;
}

bool FFMPEGEncoder::open_video_encoder(const std::string& name)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
    if (!codec)
        return fail("could not find video codec (" + name + ").\n");
    if (avcodec_open2(video_context, codec, nullptr) < 0)
        return fail("could not open video codec.\n");
    // avcodec_open2 may still fill in fields of the context, so the stream's parameters are copied
    // after it.
    avcodec_parameters_from_context(video_stream->codecpar, video_context);
    picture = av_frame_alloc();
    packet = av_packet_alloc();
    if (!picture || !packet)
        return fail("Could not alloc frame.\n");
    return true;
}

bool FFMPEGEncoder::open_audio_encoder(const std::string& name)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
    if (!codec)
        return fail("could not find audio codec (" + name + ").\n");
    if (avcodec_open2(audio_context, codec, nullptr) < 0)
        return fail("could not open audio codec.\n");
    avcodec_parameters_from_context(audio_stream->codecpar, audio_context);
    return true;
}

int64_t FFMPEGEncoder::picture_bytes() const
{
    // Alignment 1 means rows without padding: 720 x 576 gives 414720 + 2 * 103680 = 622080 bytes.
    return av_image_get_buffer_size(get_pixel_format(), width_, height_, 1);
}

bool FFMPEGEncoder::global_header() const
{
    // The context is still null when construction failed before allocating it; the answer is then
    // false.
    return video_context && (video_context->flags & AV_CODEC_FLAG_GLOBAL_HEADER) != 0;
}

int64_t FFMPEGEncoder::encode_video_frame(uint8_t* destination, int64_t destination_size, const uint8_t* picture_data,
                                          int64_t picture_size)
{
    if (picture_size > picture_buffer_bytes) {
        std::puts("Too much data, I can't write that.");
        std::fflush(stdout);
        return 0;
    }
    // The frame and the packet may be null unless ready is set. Data longer than one picture, up
    // to the limit above, is accepted and its tail ignored.
    if (!ready || picture_size < picture_bytes())
        return 0;
    // The caller's picture is lent to the encoder as a buffer that is not
    // freed: the encoder takes a reference instead of a copy. It is done
    // with the picture when the coded one has come back.
    picture->buf[0] = av_buffer_create(const_cast<uint8_t*>(picture_data), static_cast<size_t>(picture_size),
                                       keep_callers_picture, nullptr, AV_BUFFER_FLAG_READONLY);
    if (!picture->buf[0])
        return 0;
    // This only points the planes into the caller's memory; buf[0] is what lets the encoder take a
    // reference.
    av_image_fill_arrays(picture->data, picture->linesize, picture_data, get_pixel_format(), width_, height_, 1);
    picture->format = get_pixel_format();
    picture->width = width_;
    picture->height = height_;
    // The unit is 1/25 s, so picture 50 stands at 2 s. The count moves on even when coding then
    // fails, so no time stamp is given twice.
    picture->pts = next_pts++;
    int64_t written = 0;
    if (avcodec_send_frame(video_context, picture) >= 0 && avcodec_receive_packet(video_context, packet) >= 0) {
        // A coded picture too large for destination is dropped whole, not cut, and the call
        // returns 0.
        if (packet->size <= destination_size) {
            std::memcpy(destination, packet->data, static_cast<size_t>(packet->size));
            written = packet->size;
        }
        av_packet_unref(packet);
    }
    // Gives up the frame's own reference, which the next call would otherwise overwrite and leak.
    av_buffer_unref(&picture->buf[0]);
    return written;
}
