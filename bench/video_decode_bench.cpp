// A made 10 s 1080p25 H.264 file read through the video file decoder, its
// pictures taken as packed YUV (`get_yuv_into`), as BGRA (`get_bgra`) or by
// reference (`take_yuv_reference`), against a bare loop of the same
// libraries that sends packets and receives pictures, alone and doing to
// each picture what the form asks (copying the planes, converting with the
// scaling library). Each reads with one codec
// thread, in the calling thread, the bare loop and the decoder back to back;
// the figures are that thread's processor time (the machine's load does not
// count), so the decoder's cost over the bare loop reads as a ratio ("speed"
// is the decoder's frames per second over the bare loop's).
#include "tests/support/qvl_test_videos.h"
#include "video/qvl_fobs_decoder.h"

#include "bench/qvl_bench_rounds.h"
#include "bench/qvl_cpu_timed.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int bench_width = 1920;
constexpr int bench_height = 1080;
constexpr int bench_seconds = 10;
constexpr int bench_rate = 25;

// The file, made once per run and removed at its end.
class bench_video {
public:
    bench_video() : path_("/tmp/qvl_video_decode_bench_" + std::to_string(getpid()) + ".mp4")
    {
        const std::string size = std::to_string(bench_width) + "x" + std::to_string(bench_height);
        made_ = qvl_run_ffmpeg({"-f", "lavfi", "-i",
                                "testsrc2=size=" + size + ":rate=" + std::to_string(bench_rate), "-t",
                                std::to_string(bench_seconds), "-c:v", "libx264", "-pix_fmt", "yuv420p", path_});
    }
    ~bench_video() { std::remove(path_.c_str()); }
    bench_video(const bench_video&) = delete;
    bench_video& operator=(const bench_video&) = delete;

    const std::string& path() const { return path_; }
    bool made() const { return made_; }

private:
    std::string path_;
    bool made_ = false;
};

const bench_video& the_video()
{
    static const bench_video video;
    return video;
}

// The bare loop's work on each picture it receives.
using picture_work = void (*)(const AVFrame& picture);

void no_work(const AVFrame&) {}

// Pictures decoded by the bare loop: every packet of the video stream sent,
// every picture received (and given to the work), then the codec drained.
int64_t bare_read_through(const std::string& path, picture_work work)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) != 0)
        return 0;
    avformat_find_stream_info(format, nullptr);
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0) {
        avformat_close_input(&format);
        return 0;
    }
    const AVCodec* codec = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, format->streams[stream]->codecpar);
    context->thread_count = 1;
    avcodec_open2(context, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* picture = av_frame_alloc();
    int64_t pictures = 0;
    const auto receive_all = [&] {
        while (avcodec_receive_frame(context, picture) == 0) {
            work(*picture);
            ++pictures;
        }
    };
    while (av_read_frame(format, packet) == 0) {
        if (packet->stream_index == stream && avcodec_send_packet(context, packet) == 0)
            receive_all();
        av_packet_unref(packet);
    }
    avcodec_send_packet(context, nullptr);
    receive_all();
    av_frame_free(&picture);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&format);
    return pictures;
}

// The bare form of get_yuv_into: the three planes copied into one block.
void bare_yuv_copy(const AVFrame& picture)
{
    static std::vector<uint8_t> planes(size_t(bench_width) * bench_height * 3 / 2);
    uint8_t* targets[4] = {planes.data(), planes.data() + bench_width * bench_height,
                           planes.data() + bench_width * bench_height * 5 / 4, nullptr};
    int target_lines[4] = {bench_width, bench_width / 2, bench_width / 2, 0};
    av_image_copy(targets, target_lines, const_cast<const uint8_t**>(picture.data), picture.linesize,
                  AV_PIX_FMT_YUV420P, bench_width, bench_height);
    benchmark::DoNotOptimize(planes.data());
}

// The bare form of get_bgra: the picture converted by the scaling library.
void bare_bgra_conversion(const AVFrame& picture)
{
    static std::vector<uint8_t> pixels(size_t(bench_width) * bench_height * 4);
    static SwsContext* converter = nullptr;
    converter = sws_getCachedContext(converter, picture.width, picture.height,
                                     static_cast<AVPixelFormat>(picture.format), bench_width, bench_height,
                                     AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
    uint8_t* targets[4] = {pixels.data(), nullptr, nullptr, nullptr};
    const int target_lines[4] = {bench_width * 4, 0, 0, 0};
    sws_scale(converter, picture.data, picture.linesize, 0, picture.height, targets, target_lines);
    benchmark::DoNotOptimize(pixels.data());
}

// The forms the decoder's pictures are taken in.
enum picture_form { yuv_copied, bgra_converted, yuv_referenced };

// Pictures read by the decoder, each taken in the form asked for.
int64_t decoder_read_through(const std::string& path, picture_form form)
{
    fobs::Decoder decoder(path);
    if (decoder.open() != fobs::OkCode)
        return 0;
    const size_t pixels = size_t(decoder.get_width()) * decoder.get_height();
    std::vector<uint8_t> planes(pixels + 2 * (pixels / 4));
    AVFrame* reference = av_frame_alloc();
    int64_t pictures = 0;
    while (decoder.next_frame() == fobs::OkCode) {
        if (form == bgra_converted) {
            benchmark::DoNotOptimize(decoder.get_bgra());
        } else if (form == yuv_referenced) {
            benchmark::DoNotOptimize(decoder.take_yuv_reference(reference));
            av_frame_unref(reference);
        } else {
            benchmark::DoNotOptimize(
                decoder.get_yuv_into(planes.data(), planes.data() + pixels, planes.data() + pixels + pixels / 4));
        }
        ++pictures;
    }
    av_frame_free(&reference);
    decoder.close();
    return pictures;
}

// The argument is the picture form: 0 YUV planes copied, 1 BGRA, 2 YUV
// planes taken by reference (as the packet reader queues them). The bare
// loop receives the pictures; with converting, it also does to each what
// the form asks (the plane copy, the conversion by the scaling library).
void decoder_against_bare(benchmark::State& state, bool converting)
{
    if (!the_video().made()) {
        state.SkipWithError("ffmpeg could not make the 1080p file");
        return;
    }
    const auto form = static_cast<picture_form>(state.range(0));
    const picture_work work = !converting                 ? no_work
                              : form == bgra_converted    ? bare_bgra_conversion
                              : form == yuv_copied        ? bare_yuv_copy
                                                          : no_work;
    const std::string& path = the_video().path();
    int64_t pictures = 0;
    qvl_bench_against(
        state, qvl_cpu_timed_ms, [&] { pictures = bare_read_through(path, work); },
        [&] { benchmark::DoNotOptimize(decoder_read_through(path, form)); }, "bare_ms", "decoder_ms");
    state.counters["frames"] = static_cast<double>(pictures);
    state.counters["speed"] = 1 / state.counters["ratio"];
}

void decoder_against_bare_loop(benchmark::State& state)
{
    decoder_against_bare(state, false);
}

void decoder_against_bare_converting(benchmark::State& state)
{
    decoder_against_bare(state, true);
}

} // namespace

// Processor time of the reading thread: the machine's load does not count.
BENCHMARK(decoder_against_bare_loop)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(decoder_against_bare_converting)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

BENCHMARK_MAIN();
