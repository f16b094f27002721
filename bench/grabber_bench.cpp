// The DMX grabber's frame step in Art-Net mode at a grab of 16 x 16 and
// 128 x 128 pixels: the grab of its rectangle from the keystoned output
// (1024 x 768), the read-back, the colour matrix, the preview and the
// Art-Net block queued.
//
// largest_step_against_readback: that step at the largest grab a DMX
// grabber accepts (257 x 170 pixels from universe 0) against the bare
// read-back of the same rectangle alone (drawn into a framebuffer object,
// glReadPixels into a pixel-pack buffer, mapped and copied).
//
// uvra_grab_against_bare: a UVRA grabber's main-thread work of a frame at a
// grab of 1280 x 720 pixels (the grab, R, G, B packed on the card and read
// through its pack buffer, and the copy into the frame's block) against bare
// OpenGL reading the same rectangle back: drawn into a framebuffer object
// of the grab size, glReadPixels into a pixel-pack buffer, mapped and
// copied. No server is connected, so nothing is sent.
//
// step_against_bare/<side>: against bare OpenGL doing the same work in the
// same run: the rectangle drawn into a framebuffer object of the grab size,
// glFinish, glReadPixels, the curves and the damping as inline arithmetic,
// glTexSubImage2D into a texture of the grab size and the R, G, B bytes
// copied into the queued block. Every round ends with glFinish; each
// iteration runs the reference and the measured step back to back, so both
// see the same load of the machine.
#include "core/qvl_globals.h"
#include "core/qvl_settings.h"
#include "core/qvl_texturepool.h"
#include "keystone/qvl_dmx_output.h"
#include "keystone/qvl_keystone2.h"
#include "keystone/qvl_keystone2grabber_dmx.h"
#include "keystone/qvl_keystone2grabber_uvra.h"
#include "media/qvl_mediamanager.h"
#include "media/qvl_output_stage.h"
#include "tests/support/qvl_gl_window.h"
#include "tests/support/qvl_temp_resources.h"
#include "widgets/qvl_widgetregistry.h"

#include <GL/glew.h>
#include "bench/qvl_bench_rounds.h"
#include "bench/qvl_gl_timed.h"
#include "bench/qvl_bench_readback.h"
#include "bench/qvl_still_output.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const int render_width = 1024;
const int render_height = 768;
// Milliseconds the clock moves on a frame, and the grabber's damping.
const int64_t frame_period = 40;
const int damping = 250;
const int pixel_bytes = 4;
const int rgb_bytes = 3;

// The Art-Net queue of the DMX device: the block's bytes are copied.
struct artnet_queue {
    std::vector<uint8_t> block;
};

// A DMX grabber in Art-Net mode, loaded as from a keystone file.
class grabber_scene {
public:
    grabber_scene(int side, artnet_queue& queue) : grabber_scene(side, side, 1, queue) {}
    grabber_scene(int width, int height, int start_universe, artnet_queue& queue)
    {
        {
            qvl_use<qvl_settings> settings;
            settings->set_int("/windows/out/", "use_different_rendersize", 1);
            settings->set_int("/windows/out/", "rendersizeX", render_width);
            settings->set_int("/windows/out/", "rendersizeY", render_height);
        }
        qvl_widgetregistry::create();
        media_manager_ = std::make_unique<qvl_mediamanager>();
        editor_ = std::make_unique<qvl_keystone2>();
        const std::string text = "<QuorvelleKeystone2File><Keystone2Grabber_DMX dmx_start_value=\"" +
                                 std::to_string(start_universe) + "\" dmx_sendtype=\"1\" size_x=\"" +
                                 std::to_string(width) + "\" size_y=\"" + std::to_string(height) +
                                 "\"/></QuorvelleKeystone2File>";
        TiXmlDocument document;
        document.Parse(text.c_str());
        editor_->load_layout(*document.RootElement());
        grabber_ = dynamic_cast<qvl_keystone2grabber_dmx*>(editor_->elements().back().get());
        grabber_->colour_matrix().damp_up().set_value(damping);
        grabber_->colour_matrix().damp_down().set_value(damping);
        qvl_dmx_output::functions output;
        output.queue_artnet = [&queue](int, int64_t length, const uint8_t* bytes) {
            queue.block.assign(bytes, bytes + length);
        };
        qvl_dmx_output::set(output);
    }
    ~grabber_scene()
    {
        qvl_dmx_output::set({});
        editor_.reset();
        qvl_widgetregistry::destroy();
    }
    grabber_scene(const grabber_scene&) = delete;
    grabber_scene& operator=(const grabber_scene&) = delete;

    void step() { grabber_->before_draw_and_render(); }

    const qvl_keystone2grabber::rectangle& grab_rectangle() const { return grabber_->grab_rectangle(); }

private:
    qvl_temp_resources resources_;
    std::unique_ptr<qvl_mediamanager> media_manager_;
    std::unique_ptr<qvl_keystone2> editor_;
    qvl_keystone2grabber_dmx* grabber_ = nullptr;
};


// The frame step written out in plain OpenGL and arithmetic.
class bare_step {
public:
    bare_step(int side, const qvl_still_output& output, artnet_queue& queue)
        : side_(side), output_(output), queue_(queue), pixels_(static_cast<size_t>(side) * side * pixel_bytes),
          state_(pixels_.size())
    {
        target_ = qvl_bench_texture(side, side, nullptr);
        preview_ = qvl_bench_texture(side, side, nullptr);
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target_, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // Neutral curves: a gain of 1 at every value.
        gains_.fill(1.0);
    }
    ~bare_step()
    {
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteTextures(1, &target_);
        glDeleteTextures(1, &preview_);
    }
    bare_step(const bare_step&) = delete;
    bare_step& operator=(const bare_step&) = delete;

    void run(const qvl_keystone2grabber::rectangle& r)
    {
        grab(r);
        shape();
        glBindTexture(GL_TEXTURE_2D, preview_);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, side_, side_, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        queue_.block.resize(pixels_.size() / pixel_bytes * rgb_bytes);
        for (size_t p = 0, out = 0; p < pixels_.size(); p += pixel_bytes)
            for (int c = 0; c < rgb_bytes; ++c)
                queue_.block[out++] = pixels_[p + static_cast<size_t>(c)];
    }

private:
    void grab(const qvl_keystone2grabber::rectangle& r)
    {
        qvl_bench_draw_region(framebuffer_, side_, side_, r, output_.output_texture(false), [&] {
            glFinish();
            glReadPixels(0, 0, side_, side_, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
        });
    }

    // The curves and the damping, as the colour matrix shapes the bytes.
    void shape()
    {
        const double step = static_cast<double>(frame_period) / damping;
        for (size_t i = 0; i < pixels_.size(); ++i) {
            const double x = pixels_[i] / 256.0;
            const double t = std::clamp(i % pixel_bytes == 3 ? x : x * gains_[pixels_[i]] * gains_[pixels_[i]], 0.0, 1.0);
            double s = state_[i];
            s = t > s ? std::min(t, s + step) : std::max(t, s - step);
            state_[i] = s;
            pixels_[i] = static_cast<uint8_t>(std::min(255.0, std::trunc(s * 256.0)));
        }
    }

    int side_;
    const qvl_still_output& output_;
    artnet_queue& queue_;
    std::vector<uint8_t> pixels_;
    std::vector<double> state_;
    std::array<double, 256> gains_{};
    GLuint target_ = 0;
    GLuint preview_ = 0;
    GLuint framebuffer_ = 0;
};

void step_against_bare(benchmark::State& state)
{
    qvl_make_gl_current();
    const int side = static_cast<int>(state.range(0));
    const int64_t clock_before = global_clock;
    artnet_queue queue;
    qvl_still_output output(render_width, render_height);
    grabber_scene scene(side, queue);
    // The rectangle the grabber takes, known after its first step.
    scene.step();
    bare_step bare(side, output, queue);
    qvl_bench_against(
        state, qvl_gl_timed_ms, [&] { bare.run(scene.grab_rectangle()); }, [&] { scene.step(); }, "bare_ms", "step_ms",
        [] {
            // The media update of the next frame.
            recycle_textures_with_tag(texture_tag_frame);
            global_clock += frame_period;
            global_clock_real = static_cast<double>(global_clock);
        });
    global_clock = clock_before;
    global_clock_real = static_cast<double>(clock_before);
}

// The largest grab a DMX grabber accepts: all 256 Art-Net universes, from
// universe 0, of R, G, B pixels (131072 / 3 = 43690 = 257 x 170 pixels).
void largest_step_against_readback(benchmark::State& state)
{
    qvl_make_gl_current();
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const int64_t clock_before = global_clock;
    artnet_queue queue;
    qvl_still_output output(render_width, render_height);
    grabber_scene scene(width, height, 0, queue);
    scene.step();
    if (queue.block.size() != static_cast<size_t>(width) * height * rgb_bytes)
        state.SkipWithError("the grabber refused the size");
    qvl_bench_readback bare(width, height, output.output_texture(false));
    qvl_bench_against(
        state, qvl_gl_timed_ms, [&] { bare.run(scene.grab_rectangle()); }, [&] { scene.step(); }, "readback_ms",
        "step_ms", [] {
            recycle_textures_with_tag(texture_tag_frame);
            global_clock += frame_period;
            global_clock_real = static_cast<double>(global_clock);
        });
    global_clock = clock_before;
    global_clock_real = static_cast<double>(clock_before);
}

// A UVRA grabber over the whole output, with no server.
class uvra_scene {
public:
    uvra_scene(int width, int height) : block_(static_cast<size_t>(width) * height * pixel_bytes)
    {
        qvl_widgetregistry::create();
        grabber_ = std::make_unique<qvl_keystone2grabber_uvra>();
        grabber_->qvl_keystone2grabber::set_grab_size(width, height);
        grabber_->set_position(0.5, 0.5);
        grabber_->pivot(1)->trans_x = -0.5f;
        grabber_->pivot(1)->trans_y = 0.5f;
        grabber_->pivot(2)->trans_x = 0.5f;
        grabber_->pivot(2)->trans_y = -0.5f;
    }
    ~uvra_scene()
    {
        grabber_.reset();
        qvl_widgetregistry::destroy();
    }
    uvra_scene(const uvra_scene&) = delete;
    uvra_scene& operator=(const uvra_scene&) = delete;

    void step()
    {
        grabber_->before_draw_and_render();
        grabber_->read_pixels(block_.data());
    }
    const qvl_keystone2grabber::rectangle& grab_rectangle() const { return grabber_->grab_rectangle(); }

private:
    qvl_temp_resources resources_;
    std::unique_ptr<qvl_keystone2grabber_uvra> grabber_;
    std::vector<uint8_t> block_;
};


void uvra_grab_against_bare(benchmark::State& state)
{
    qvl_make_gl_current();
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    qvl_still_output output(render_width, render_height);
    uvra_scene scene(width, height);
    // The rectangle the grabber takes, known after its first step.
    scene.step();
    qvl_bench_readback bare(width, height, output.output_texture(false));
    qvl_bench_against(
        state, qvl_gl_timed_ms, [&] { bare.run(scene.grab_rectangle()); }, [&] { scene.step(); }, "bare_ms",
        "grab_ms", [] { recycle_textures_with_tag(texture_tag_frame); });
}

} // namespace

BENCHMARK(step_against_bare)->Arg(16)->Arg(128)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3);
BENCHMARK(largest_step_against_readback)->Args({257, 170})->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3);
BENCHMARK(uvra_grab_against_bare)->Args({1280, 720})->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3);

BENCHMARK_MAIN();
