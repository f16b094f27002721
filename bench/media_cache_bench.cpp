// The frame cache's compressor thread against a bare loop of the same work
// (stb_dxt blocks and LZF over the same resident 1080p frames), and the
// program's own DXT1 encoder against stb_dxt. Frames are 1920 x 1080 RGBA.
#include "core/qvl_utils.h"
#include "media/qvl_compressthread.h"
#include "media/qvl_dxtthread.h"
#include "mixer/qvl_editor.h"
#include "tests/media/qvl_test_medium.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_gui.h"
#include "widgets/qvl_widgetregistry.h"

#include "bench/qvl_bench_rounds.h"

#include <benchmark/benchmark.h>
#include <liblzf/lzf.h>
#include <squish.h>
#include <stb/stb_dxt.h>
#include <wx/filefn.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using bytes_t = std::vector<unsigned char>;
using clock_type = std::chrono::steady_clock;

constexpr int width = 1920;
constexpr int height = 1080;
// Two chunks' worth for cache_build, which enqueues chunk starts 0 and 50.
constexpr int frames = 100;

// A smooth picture with some noise, R, G, B, A.
bytes_t test_picture()
{
    bytes_t pixels(size_t(width) * height * 4);
    uint32_t state = 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // A fixed seed and unsigned wrap-around give the same noise on every run, so the error
            // figures can be compared. The noise keeps blue between 100 and 131, while red and
            // green rise from 0 to 254 across and down the picture.
            state = state * 1103515245u + 12345u;
            unsigned char* p = &pixels[(size_t(y) * width + x) * 4];
            p[0] = uint8_t(x * 255 / width);
            p[1] = uint8_t(y * 255 / height);
            p[2] = uint8_t(100 + ((state >> 16) % 32));
            p[3] = 255;
        }
    return pixels;
}

// Copies each 4 x 4 tile out of the rows and writes 8 bytes for it, so out needs width * height /
// 2 bytes: 480 * 270 blocks, or 1,036,800 bytes. Both sides must be multiples of 4, or the copy
// would read past the last row or column.
void stb_dxt1(const unsigned char* rgba, unsigned char* out)
{
    unsigned char block[64];
    for (int by = 0; by < height; by += 4)
        for (int bx = 0; bx < width; bx += 4) {
            for (int y = 0; y < 4; ++y)
                std::memcpy(block + y * 16, rgba + (size_t(by + y) * width + bx) * 4, 16);
            stb_compress_dxt_block(out, block, 0, STB_DXT_NORMAL);
            out += 8;
        }
}

// Decodes the blocks with squish and averages the absolute difference over red, green and blue, in
// steps of 0 to 255. Alpha is left out of both the sum and the divisor.
double mean_error(const bytes_t& blocks, const bytes_t& rgba)
{
    bytes_t decoded(rgba.size());
    squish::DecompressImage(decoded.data(), width, height, blocks.data(), squish::kDxt1);
    double error = 0;
    for (size_t i = 0; i < rgba.size(); ++i)
        if (i % 4 != 3)
            error += std::abs(int(decoded[i]) - int(rgba[i]));
    return error / double(rgba.size() / 4 * 3);
}

// Resident frames of a medium whose chunks the compressor builds.
class cache_build {
public:
    cache_build() : medium(width, height, frames)
    {
        medium.open(wxString::FromUTF8(resources.folder() + "/frames/f_0001.png"));
        compressor.Create();
        compressor.Run();
    }
    // Stops the compressor before any member is destroyed, so the medium it was handed is still
    // there.
    ~cache_build() { compressor.Delete(); }

    void load_frames()
    {
        for (uint32_t frame = 0; frame < frames; ++frame)
            medium.load_frame(frame, 0);
    }

    void build_chunks()
    {
        for (int start = 0; start < frames; start += 50)
            compressor.enqueue_chunk(&medium, start);
        while (compressor.take_completed().empty())
            wxMilliSleep(1);
        // Removes the chunk files so that the next round has to build them again. This falls
        // inside the time compressor_thread measures.
        for (int start = 0; start < frames; start += 50)
            wxRemoveFile(chunk_file_name(medium.cache_folder, medium, start));
    }

    // Before the widgets and threads below, and gone after them.
    struct gui_and_registry {
        gui_and_registry()
        {
            qvl_test_gui();
            qvl_widgetregistry::create();
        }
        ~gui_and_registry() { qvl_widgetregistry::destroy(); }
    } gui;
    qvl_temp_resources resources;
    qvl_editor editor;
    qvl_test_medium medium;
    qvl_compressthread compressor;
};

void compressor_thread(benchmark::State& state)
{
    cache_build build;
    qvl_bench_timed_rounds(state, [&build] {
        // Loading comes before the clock starts, so the round's time covers only the queueing, the
        // wait and the removal of the files.
        build.load_frames();
        const auto start = clock_type::now();
        build.build_chunks();
        return std::chrono::duration<double>(clock_type::now() - start).count();
    });
    // kIsRate makes the library divide the total by the measured time; three iterations count 300
    // frames.
    state.counters["frames/s"] =
        benchmark::Counter(double(frames) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void bare_stb_and_lzf(benchmark::State& state)
{
    qvl_test_medium medium(width, height, frames);
    medium.set_format(width, height, frames, false, false, 40);
    std::vector<bytes_t> pixels;
    // The frames are produced ahead of the rounds, so making them is not timed.
    for (uint32_t frame = 0; frame < frames; ++frame)
        pixels.push_back(medium.frame_pixels(frame));
    bytes_t rgba(pixels[0].size()), blocks(size_t(width) * height / 2), packed(rgba.size() * 2);
    qvl_bench_timed_rounds(state, [&] {
        const auto start = clock_type::now();
        for (const bytes_t& frame : pixels) {
            // Works on a copy because the swap happens in place; swapping the stored frame would
            // turn its channels back and forth from round to round.
            std::memcpy(rgba.data(), frame.data(), rgba.size());
            swap_red_blue_32(rgba.data(), rgba.size());
            stb_dxt1(rgba.data(), blocks.data());
            benchmark::DoNotOptimize(lzf_compress(blocks.data(), unsigned(blocks.size()),
                                                  packed.data(), unsigned(packed.size())));
        }
        return std::chrono::duration<double>(clock_type::now() - start).count();
    });
    state.counters["frames/s"] =
        benchmark::Counter(double(frames) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Encodes with the number of workers given as the argument. The error is taken after the rounds,
// from the blocks the last one left, and costs no measured time.
void own_dxt1(benchmark::State& state)
{
    qvl_test_gui();
    const bytes_t picture = test_picture();
    bytes_t blocks(size_t(width) * height / 2);
    const int workers = int(state.range(0));
    qvl_bench_rounds(state, [&] {
        compress_dxt_threaded(picture.data(), blocks.data(), width, height, dxt_mode_dxt1, workers);
    });
    state.counters["mean error"] = mean_error(blocks, picture);
}

void stb_dxt1_frame(benchmark::State& state)
{
    // The same picture as in own_dxt1, so the two mean errors can be set side by side.
    const bytes_t picture = test_picture();
    bytes_t blocks(size_t(width) * height / 2);
    qvl_bench_rounds(state, [&] { stb_dxt1(picture.data(), blocks.data()); });
    state.counters["mean error"] = mean_error(blocks, picture);
}

} // namespace

BENCHMARK(compressor_thread)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(bare_stb_and_lzf)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
// Wall time is used because with 4 workers the calling thread's processor time would miss work
// done on other threads.
BENCHMARK(own_dxt1)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(stb_dxt1_frame)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
