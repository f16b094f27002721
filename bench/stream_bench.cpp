// The network stream's path at 1280 x 720 on one thread: the picture handed
// over to the stream's source, copied out, converted from RGBA to planar
// YUV 4:2:0 (bicubic) and coded as an MPEG-2 intra picture at 20971520
// bit/s.
//
// pull_against_bare_libav: against a bare libav loop doing the same work on
// the same pictures in the same run (sws_scale, avcodec_send_frame,
// avcodec_receive_packet with an encoder of the same settings). A round is
// 25 pictures, one second of the stream; ten distinct pictures are cycled.
#include "bench/qvl_bench_rounds.h"
#include "keystone/qvl_ffmpeg_encoder.h"
#include "keystone/qvl_grabber_stream_source.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

const int stream_bench_width = 1280;
const int stream_bench_height = 720;
const int stream_bench_bit_rate = 20971520;
const int stream_bench_round_pictures = 25;
const int stream_bench_distinct_pictures = 10;

// Distinct RGBA pictures: moving colour gradients.
std::vector<std::vector<uint8_t>> stream_bench_pictures()
{
    std::vector<std::vector<uint8_t>> pictures(stream_bench_distinct_pictures);
    for (int n = 0; n < stream_bench_distinct_pictures; ++n) {
        std::vector<uint8_t>& picture = pictures[n];
        picture.resize(size_t(stream_bench_width) * stream_bench_height * 4);
        for (int y = 0; y < stream_bench_height; ++y) {
            for (int x = 0; x < stream_bench_width; ++x) {
                uint8_t* pixel = &picture[(size_t(y) * stream_bench_width + x) * 4];
                pixel[0] = static_cast<uint8_t>(x + n * 7);
                pixel[1] = static_cast<uint8_t>(y * 2 + n * 3);
                pixel[2] = static_cast<uint8_t>((x ^ y) + n);
                pixel[3] = 255;
            }
        }
    }
    return pictures;
}

// The bare loop: one conversion context, one encoder, one frame.
class bare_libav_stream {
public:
    bare_libav_stream()
    {
        const AVCodec* codec = avcodec_find_encoder_by_name("mpeg2video");
        context = avcodec_alloc_context3(codec);
        context->bit_rate = stream_bench_bit_rate;
        context->width = stream_bench_width;
        context->height = stream_bench_height;
        context->time_base = {1, 25};
        context->gop_size = 0;
        context->pix_fmt = AV_PIX_FMT_YUV420P;
        context->flags = AV_CODEC_FLAG_LOW_DELAY;
        avcodec_open2(context, codec, nullptr);
        frame = av_frame_alloc();
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = stream_bench_width;
        frame->height = stream_bench_height;
        av_frame_get_buffer(frame, 0);
        packet = av_packet_alloc();
        conversion = sws_getContext(stream_bench_width, stream_bench_height, AV_PIX_FMT_RGBA, stream_bench_width,
                                    stream_bench_height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    }
    ~bare_libav_stream()
    {
        sws_freeContext(conversion);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&context);
    }

    int64_t code(const std::vector<uint8_t>& picture)
    {
        const uint8_t* planes[4] = {picture.data(), nullptr, nullptr, nullptr};
        const int strides[4] = {stream_bench_width * 4, 0, 0, 0};
        sws_scale(conversion, planes, strides, 0, stream_bench_height, frame->data, frame->linesize);
        frame->pts = pts++;
        int64_t size = 0;
        if (avcodec_send_frame(context, frame) >= 0 && avcodec_receive_packet(context, packet) >= 0) {
            size = packet->size;
            av_packet_unref(packet);
        }
        return size;
    }

private:
    AVCodecContext* context = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* conversion = nullptr;
    int64_t pts = 0;
};

double stream_bench_ms(const std::function<void()>& round)
{
    const auto start = std::chrono::steady_clock::now();
    round();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void pull_against_bare_libav(benchmark::State& state)
{
    const std::vector<std::vector<uint8_t>> pictures = stream_bench_pictures();
    FFMPEGEncoder encoder("avi", "mpeg2video", "mp2", stream_bench_width, stream_bench_height, stream_bench_bit_rate,
                          128000, 48000, 2);
    std::mutex lock;
    Quorvelle_GrabberSource source(encoder, lock);
    source.set_size(stream_bench_width, stream_bench_height);
    std::vector<uint8_t> coded(static_cast<size_t>(encoder.picture_buffer_size()));
    bare_libav_stream bare;
    int next = 0;
    int64_t coded_bytes = 0;
    const auto measured = [&] {
        for (int i = 0; i < stream_bench_round_pictures; ++i) {
            const std::vector<uint8_t>& picture = pictures[size_t(next++ % stream_bench_distinct_pictures)];
            {
                std::lock_guard<std::mutex> hold(lock);
                source.hand_over(stream_bench_width, stream_bench_height, [&](uint8_t* buffer) {
                    std::memcpy(buffer, picture.data(), picture.size());
                });
            }
            coded_bytes += source.pull(coded.data(), static_cast<int64_t>(coded.size()));
        }
    };
    const auto reference = [&] {
        for (int i = 0; i < stream_bench_round_pictures; ++i)
            coded_bytes += bare.code(pictures[size_t(next++ % stream_bench_distinct_pictures)]);
    };
    qvl_bench_against(state, stream_bench_ms, reference, measured, "bare_ms", "stream_ms");
    benchmark::DoNotOptimize(coded_bytes);
}

} // namespace

BENCHMARK(pull_against_bare_libav)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();
