// A made 10 s 1080p25 H.264 file read through the video file decoder, its
// pictures taken as packed YUV (`get_yuv_into`) or as BGRA (`get_bgra`),
// against a bare loop of the same libraries that only sends packets and
// receives pictures. Each reads with one codec thread, in the calling
// thread; frames per second of that thread's processor time (the machine's
// load does not count), so the decoder's cost over the bare loop reads as a
// ratio.
#include "tests/support/qvl_test_videos.h"
#include "video/qvl_fobs_decoder.h"

#include "bench/qvl_bench_rounds.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdio>
#include <ctime>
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

// Pictures decoded by the bare loop: every packet of the video stream sent,
// every picture received, then the codec drained.
int64_t bare_read_through(const std::string& path)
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
        while (avcodec_receive_frame(context, picture) == 0)
            ++pictures;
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

// Pictures read by the decoder, each taken in the form asked for.
int64_t decoder_read_through(const std::string& path, bool bgra)
{
    fobs::Decoder decoder(path);
    if (decoder.open() != fobs::OkCode)
        return 0;
    const size_t pixels = size_t(decoder.get_width()) * decoder.get_height();
    std::vector<uint8_t> planes(pixels + 2 * (pixels / 4));
    int64_t pictures = 0;
    while (decoder.next_frame() == fobs::OkCode) {
        if (bgra)
            benchmark::DoNotOptimize(decoder.get_bgra());
        else
            benchmark::DoNotOptimize(
                decoder.get_yuv_into(planes.data(), planes.data() + pixels, planes.data() + pixels + pixels / 4));
        ++pictures;
    }
    decoder.close();
    return pictures;
}

double thread_seconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

template <typename Read>
void measure(benchmark::State& state, Read read)
{
    if (!the_video().made()) {
        state.SkipWithError("ffmpeg could not make the 1080p file");
        return;
    }
    int64_t pictures = 0;
    double seconds = 0;
    qvl_bench_counted_rounds(state, [&](bool counted) {
        const double start = thread_seconds();
        const int64_t read_now = read(the_video().path());
        if (counted) {
            pictures += read_now;
            seconds += thread_seconds() - start;
        }
    });
    state.counters["frames/s"] = seconds > 0 ? static_cast<double>(pictures) / seconds : 0;
    state.counters["frames"] = static_cast<double>(pictures) / static_cast<double>(state.iterations());
}

void bare_send_receive(benchmark::State& state)
{
    measure(state, bare_read_through);
}

void decoder_yuv(benchmark::State& state)
{
    measure(state, [](const std::string& path) { return decoder_read_through(path, false); });
}

void decoder_bgra(benchmark::State& state)
{
    measure(state, [](const std::string& path) { return decoder_read_through(path, true); });
}

} // namespace

BENCHMARK(bare_send_receive)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(decoder_yuv)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(decoder_bgra)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
