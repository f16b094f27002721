// 1080p frames from a producer thread through the ring stream texture (BGRA,
// and packed YUV of 1920 x 544 texels) against a bare one-thread loop of the
// same upload work: orphan a pixel buffer, map it, copy the frame, unmap it,
// glTexSubImage2D from it. Rounds of each take turns in the same run.
#include <GL/glew.h>

#include "core/qvl_settings.h"
#include "core/qvl_texturepool.h"
#include "media/qvl_mediamanager.h"
#include "tests/support/qvl_gl_window.h"
#include "tests/support/qvl_temp_resources.h"
#include "video/qvl_ringstreamtexture.h"
#include "widgets/qvl_widgetregistry.h"

#include "bench/qvl_bench_rounds.h"
#include "bench/qvl_gl_timed.h"

#include <benchmark/benchmark.h>

#include <atomic>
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

// Frames of a round: each round hands this many frames through the ring
// and uploads as many through the bare loop.
constexpr int64_t frames_per_round = 25;

// The bare loop: orphan, map, copy, unmap, transfer, all in one thread.
class bare_buffer_upload {
public:
    explicit bare_buffer_upload(int rows) : rows_(rows), pixels_(test_frame(rows))
    {
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2048, 2048, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        glGenBuffers(1, &buffer_);
    }
    ~bare_buffer_upload()
    {
        glDeleteBuffers(1, &buffer_);
        glDeleteTextures(1, &texture_);
    }
    bare_buffer_upload(const bare_buffer_upload&) = delete;
    bare_buffer_upload& operator=(const bare_buffer_upload&) = delete;

    void frame()
    {
        const auto bytes = static_cast<GLsizeiptr>(pixels_.size());
        glBindTexture(GL_TEXTURE_2D, texture_);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer_);
        glBufferData(GL_PIXEL_UNPACK_BUFFER, bytes, nullptr, GL_DYNAMIC_DRAW);
        void* mapped = glMapBuffer(GL_PIXEL_UNPACK_BUFFER, GL_WRITE_ONLY);
        std::memcpy(mapped, pixels_.data(), pixels_.size());
        glUnmapBuffer(GL_PIXEL_UNPACK_BUFFER);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frame_width, rows_, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    }

private:
    int rows_;
    std::vector<unsigned char> pixels_;
    GLuint texture_ = 0;
    GLuint buffer_ = 0;
};

// A producer thread handing the same frame to the ring as fast as the ring
// takes it, numbered on.
class ring_producer {
public:
    explicit ring_producer(qvl_ringstreamtexture& ring)
        : ring_(ring), pixels_(test_frame(ring.height())), thread_([this] {
              for (int64_t k = 0; running_; ++k)
                  if (ring_.submit(pixels_.data(), 0, k))
                      ++handed_over_;
          })
    {
    }
    ~ring_producer()
    {
        running_ = false;
        thread_.join();
    }
    ring_producer(const ring_producer&) = delete;
    ring_producer& operator=(const ring_producer&) = delete;

    int64_t handed_over() const { return handed_over_; }

private:
    qvl_ringstreamtexture& ring_;
    std::vector<unsigned char> pixels_;
    std::atomic<bool> running_{true};
    std::atomic<int64_t> handed_over_{0};
    std::thread thread_;
};

// Argument 0: BGRA frames; 1: packed YUV frames. Rounds of the ring (the
// render thread asks for the newest frame until the producer has handed
// over a round's frames) and of the bare loop take turns; each until the
// graphics card has finished it.
void ring_against_bare_upload(benchmark::State& state)
{
    qvl_make_gl_current();
    qvl_temp_resources resources;
    qvl_use<qvl_settings> settings;
    qvl_widgetregistry::create();
    auto manager = std::make_unique<qvl_mediamanager>();
    {
        bare_buffer_upload bare(texture_rows(state));
        qvl_ringstreamtexture ring;
        ring.init(frame_width, frame_height, true, packed(state));
        ring.get_frame_texture(0, 1); // keeps two frames: the producer waits for each to be stored
        ring_producer producer(ring);
        int64_t frame = 0;
        qvl_bench_against(
            state, qvl_gl_timed_ms,
            [&] {
                for (int64_t k = 0; k < frames_per_round; ++k)
                    bare.frame();
            },
            [&] {
                const int64_t last = producer.handed_over() + frames_per_round;
                while (frame < last) {
                    benchmark::DoNotOptimize(ring.get_frame_texture(frame, 0));
                    if (frame == producer.handed_over())
                        std::this_thread::yield(); // the frame loop does other work meanwhile
                    frame = producer.handed_over();
                }
            },
            "bare_ms", "ring_ms");
    }
    manager.reset();
    qvl_widgetregistry::destroy();
}

} // namespace

BENCHMARK(ring_against_bare_upload)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(4);
BENCHMARK_MAIN();
