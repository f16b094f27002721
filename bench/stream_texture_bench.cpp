// 1080p frames from a producer thread through the ring stream texture (BGRA,
// and packed YUV of 1920 x 544 texels) against a bare one-thread loop of the
// same upload work: orphan a pixel buffer, map it, copy the frame, unmap it,
// glTexSubImage2D from it. Frames per second of each.
#include <GL/glew.h>

#include "core/qvl_settings.h"
#include "core/qvl_texturepool.h"
#include "media/qvl_mediamanager.h"
#include "tests/support/qvl_gl_window.h"
#include "tests/support/qvl_temp_resources.h"
#include "video/qvl_ringstreamtexture.h"
#include "widgets/qvl_widgetregistry.h"

#include "bench/qvl_bench_rounds.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int frame_width = 1920;
constexpr int frame_height = 1080;

// Argument 0: BGRA frames; 1: packed YUV frames.
bool packed(const benchmark::State& state)
{
    return state.range(0) == 1;
}

int texture_rows(const benchmark::State& state)
{
    return packed(state) ? qvl_streamtexture::packed_height(frame_height) : frame_height;
}

std::vector<unsigned char> test_frame(int rows)
{
    std::vector<unsigned char> pixels(size_t(frame_width) * rows * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>(i * 7 + i / 4096);
    return pixels;
}

void ring_from_a_producer(benchmark::State& state)
{
    qvl_make_gl_current();
    qvl_temp_resources resources;
    qvl_use<qvl_settings> settings;
    qvl_widgetregistry::create();
    auto manager = std::make_unique<qvl_mediamanager>();
    {
        qvl_ringstreamtexture ring;
        ring.init(frame_width, frame_height, true, packed(state));
        ring.get_frame_texture(0, 1); // keeps two frames: the producer waits for each to be stored
        const std::vector<unsigned char> pixels = test_frame(ring.height());
        std::atomic<bool> running{true};
        std::atomic<int64_t> handed_over{0};
        std::thread producer([&] {
            for (int64_t k = 0; running; ++k)
                if (ring.submit(pixels.data(), 0, k))
                    ++handed_over;
        });
        int64_t frame = 0;
        auto start = std::chrono::steady_clock::now();
        int64_t handed_before = 0;
        qvl_bench_counted_rounds(state, [&](bool counted) {
            benchmark::DoNotOptimize(ring.get_frame_texture(frame, 0));
            if (frame == handed_over)
                std::this_thread::yield(); // the frame loop does other work meanwhile
            frame = handed_over;
            // The timed rounds start where the untimed first one ended.
            if (!counted) {
                start = std::chrono::steady_clock::now();
                handed_before = handed_over;
            }
        });
        glFinish();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        running = false;
        producer.join();
        state.counters["frames/s"] = static_cast<double>(handed_over - handed_before) / seconds;
    }
    manager.reset();
    qvl_widgetregistry::destroy();
}

void bare_buffer_upload(benchmark::State& state)
{
    qvl_make_gl_current();
    const int rows = texture_rows(state);
    const std::vector<unsigned char> pixels = test_frame(rows);
    const auto bytes = static_cast<GLsizeiptr>(pixels.size());
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2048, 2048, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer);
    qvl_bench_rounds(state, [&] {
        glBufferData(GL_PIXEL_UNPACK_BUFFER, bytes, nullptr, GL_DYNAMIC_DRAW);
        void* mapped = glMapBuffer(GL_PIXEL_UNPACK_BUFFER, GL_WRITE_ONLY);
        std::memcpy(mapped, pixels.data(), pixels.size());
        glUnmapBuffer(GL_PIXEL_UNPACK_BUFFER);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frame_width, rows, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    });
    glFinish();
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glDeleteBuffers(1, &buffer);
    glDeleteTextures(1, &texture);
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(ring_from_a_producer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(bare_buffer_upload)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK_MAIN();
