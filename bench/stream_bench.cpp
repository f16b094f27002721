// The network stream's path at 1280 x 720 on one thread: the picture handed
// over to the stream's source, copied out, converted from RGBA to planar
// YUV 4:2:0 (bicubic) and coded as an MPEG-2 intra picture at 20971520
// bit/s.
//
// pull_against_bare_libav: against a bare libav loop doing the same work on
// the same pictures in the same run (sws_scale, avcodec_send_frame,
// avcodec_receive_packet with an encoder of the same settings). A round is
// 25 pictures, one second of the stream; ten distinct pictures are cycled.
//
// hand_over_against_bare_readback: the main thread's cost per frame of a
// streaming 1280 x 720 network grabber over a 1920 x 1080 output (its grab
// and the copy into the stream's hand-over buffer) against bare OpenGL
// reading the same region back: drawn into a framebuffer object of the
// grab size, read into a pixel-pack buffer, mapped and copied out. Its
// stream runs in a network namespace of the benchmark's own, with no way
// out (multicast goes to its loopback).
#include "bench/qvl_bench_rounds.h"
#include "keystone/qvl_ffmpeg_encoder.h"
#include "bench/qvl_gl_timed.h"
#include "bench/qvl_bench_readback.h"
#include "bench/qvl_still_output.h"
#include "core/qvl_settings.h"
#include "keystone/qvl_grabber_stream_source.h"
#include "keystone/qvl_keystone2.h"
#include "keystone/qvl_keystone2grabber_ipsink.h"
#include "media/qvl_mediamanager.h"
#include "tests/support/qvl_gl_window.h"
#include "tests/support/qvl_temp_resources.h"
#include "widgets/qvl_widgetregistry.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <benchmark/benchmark.h>
#include <sched.h>
#include <tinyxml.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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

const int output_bench_width = 1920;
const int output_bench_height = 1080;

// A network grabber of 1280 x 720 pixels over two thirds of the output,
// loaded as from a keystone file; its stream started.
class streaming_grabber {
public:
    streaming_grabber()
    {
        {
            qvl_use<qvl_settings> settings;
            settings->set_int("/windows/out/", "use_different_rendersize", 1);
            settings->set_int("/windows/out/", "rendersizeX", output_bench_width);
            settings->set_int("/windows/out/", "rendersizeY", output_bench_height);
        }
        qvl_widgetregistry::create();
        media_manager = std::make_unique<qvl_mediamanager>();
        editor = std::make_unique<qvl_keystone2>();
        const std::string text =
            "<QuorvelleKeystone2File><Keystone2Grabber_IPSink grabsize_x=\"1280\" grabsize_y=\"720\">"
            "<Keystone2Element iprecision=\"3\" inumpivots=\"2\" type=\"10\"><Pivot transX=\"0.4\" transY=\"0.4\"/>"
            "<Keystone2Pivot u_coord=\"0\" v_coord=\"0\"><Pivot transX=\"-0.33\" transY=\"0.33\"/></Keystone2Pivot>"
            "<Keystone2Pivot u_coord=\"0\" v_coord=\"1\"><Pivot transX=\"-0.33\" transY=\"-0.33\"/></Keystone2Pivot>"
            "<Keystone2Pivot u_coord=\"1\" v_coord=\"0\"><Pivot transX=\"0.33\" transY=\"0.33\"/></Keystone2Pivot>"
            "<Keystone2Pivot u_coord=\"1\" v_coord=\"1\"><Pivot transX=\"0.33\" transY=\"-0.33\"/></Keystone2Pivot>"
            "</Keystone2Element></Keystone2Grabber_IPSink></QuorvelleKeystone2File>";
        TiXmlDocument document;
        document.Parse(text.c_str());
        editor->load_layout(*document.RootElement());
        grabber = dynamic_cast<qvl_keystone2grabber_ipsink*>(editor->elements().back().get());
        while (grabber && grabber->session_name().empty() && !grabber->stream_ended())
            std::this_thread::yield();
    }
    ~streaming_grabber()
    {
        editor.reset();
        qvl_widgetregistry::destroy();
    }
    streaming_grabber(const streaming_grabber&) = delete;
    streaming_grabber& operator=(const streaming_grabber&) = delete;

    bool streaming() const { return grabber && !grabber->session_name().empty(); }
    void step() { grabber->before_draw_and_render(); }
    const qvl_keystone2grabber::rectangle& grab_rectangle() const { return grabber->grab_rectangle(); }

private:
    qvl_temp_resources resources;
    std::unique_ptr<qvl_mediamanager> media_manager;
    std::unique_ptr<qvl_keystone2> editor;
    qvl_keystone2grabber_ipsink* grabber = nullptr;
};


void hand_over_against_bare_readback(benchmark::State& state)
{
    // Multicast goes to the namespace's own loopback.
    if (unshare(CLONE_NEWNET) != 0 || std::system("ip link set lo up && ip route add 224.0.0.0/4 dev lo") != 0) {
        state.SkipWithError("no network namespace of its own (needs root and the ip tool)");
        return;
    }
    qvl_make_gl_current();
    qvl_still_output output(output_bench_width, output_bench_height);
    streaming_grabber scene;
    if (!scene.streaming()) {
        state.SkipWithError("the grabber's stream did not start");
        return;
    }
    scene.step();
    qvl_bench_readback bare(stream_bench_width, stream_bench_height, output.output_texture(false));
    qvl_bench_against(
        state, qvl_gl_timed_ms, [&] { bare.run(scene.grab_rectangle()); }, [&] { scene.step(); }, "bare_ms",
        "grabber_ms");
}

} // namespace

BENCHMARK(pull_against_bare_libav)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK(hand_over_against_bare_readback)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

BENCHMARK_MAIN();
