// One track mix of N = 1, 4 and 8 layers at the render size 1920 x 1080 (a
// 2048 x 2048 pool target) against a bare OpenGL pass in the same run: the
// same shader text compiled once, the same clip textures placed by the same
// texture matrices (so both passes draw the same picture), one framebuffer
// object, the same quad. Every pass ends with glFinish. The track's loop
// recycles the frame textures as the media update does, so its target
// comes back from the pool each time.
#include "core/qvl_texturepool.h"
#include "media/qvl_clip.h"
#include "media/qvl_mediamanager.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "tests/support/qvl_gl_window.h"
#include "tests/support/qvl_solid_media.h"
#include "tests/support/qvl_temp_resources.h"
#include "widgets/qvl_widgetregistry.h"

#include "bench/qvl_bench_render_size.h"
#include "bench/qvl_bench_rounds.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const int render_width = 1920;
const int render_height = 1080;
const int clip_side = 512;

// A track of N layers at half opacity, each showing its own solid clip.
class mix_scene {
public:
    explicit mix_scene(int layers)
    {
        resources_.write("layer-wipe-track/layermodes.txt",
                         "header\nBUFCOL = vec4(mix(BUFCOL.rgb, LAYCOL.rgb, OPACITY * LAYCOL.a), 1.0);//Normal\n");
        resources_.write("layer-wipe-track/wipemodes.txt", "header\n//--Plain\n");
        qvl_bench_render_size(render_width, render_height, 1);
        qvl_widgetregistry::create();
        media_manager_ = std::make_unique<qvl_mediamanager>();
        manager_ = new qvl_trackmanager;
        bring_to_front(manager_);
        for (int i = 0; i < layers; ++i) {
            media_.push_back(std::make_unique<qvl_solid_media>(
                clip_side, clip_side, std::array<uint8_t, 4>{uint8_t(40 * i), 90, 200, 255}));
            auto* clip = new qvl_clip;
            clip->set_media(media_.back().get());
            clips_.emplace_back(clip);
            track().add_layer(clips_.back(), i)->set_effective(qvl_layer::row_opacity, 0.5f);
        }
    }
    ~mix_scene()
    {
        for (const qvl_ptr<qvl_clip>& clip : clips_)
            qvl_widgetregistry::instance()->queue_delete(clip);
        qvl_widgetregistry::destroy();
        media_.clear();
    }
    mix_scene(const mix_scene&) = delete;
    mix_scene& operator=(const mix_scene&) = delete;

    qvl_track& track() const { return *manager_->tracks().front(); }

    // A frame's work for the track: frame textures back, clips rendered,
    // the mix.
    void mix_once()
    {
        recycle_textures_with_tag(texture_tag_frame);
        for (int slot = 0; slot < qvl_track::slot_count(); ++slot) {
            if (const qvl_ptr<qvl_layer> layer = track().layer_at(slot))
                layer->update_clip();
        }
        track().mix();
    }

    GLuint clip_texture(int slot) const { return track().layer_at(slot)->get_clip()->output_texture(); }

    // The texture matrix with which the layer of the slot places its clip.
    std::array<GLfloat, 16> placement(int slot) const
    {
        std::array<GLfloat, 16> matrix{};
        glActiveTexture(GL_TEXTURE0);
        track().layer_at(slot)->bind_clip_texture();
        glMatrixMode(GL_TEXTURE);
        glGetFloatv(GL_TEXTURE_MATRIX, matrix.data());
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glBindTexture(GL_TEXTURE_2D, 0);
        return matrix;
    }

private:
    qvl_temp_resources resources_;
    std::unique_ptr<qvl_mediamanager> media_manager_;
    qvl_trackmanager* manager_ = nullptr;
    std::vector<std::unique_ptr<qvl_solid_media>> media_;
    std::vector<qvl_ptr<qvl_clip>> clips_;
};

GLuint compile(GLenum kind, const std::string& source)
{
    const GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    return shader;
}

// The plain OpenGL pass: the track's own shader text, its clip textures with
// the texture matrices the layers computed, one target texture and FBO.
class bare_pass {
public:
    bare_pass(const mix_scene& scene, int layers)
    {
        program_ = glCreateProgram();
        glAttachShader(program_, compile(GL_VERTEX_SHADER, qvl_track::vertex_source().utf8_string()));
        glAttachShader(program_, compile(GL_FRAGMENT_SHADER, scene.track().fragment_source().utf8_string()));
        glLinkProgram(program_);
        glGenTextures(1, &target_);
        glBindTexture(GL_TEXTURE_2D, target_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2048, 2048, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target_, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        for (int i = 0; i < layers; ++i) {
            textures_.push_back(scene.clip_texture(i));
            placements_.push_back(scene.placement(i));
        }
    }
    ~bare_pass()
    {
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteTextures(1, &target_);
        glDeleteProgram(program_);
    }
    bare_pass(const bare_pass&) = delete;
    bare_pass& operator=(const bare_pass&) = delete;

    void run()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glViewport(0, 0, render_width, render_height);
        glUseProgram(program_);
        for (size_t i = 0; i < textures_.size(); ++i) {
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
            glBindTexture(GL_TEXTURE_2D, textures_[i]);
            glMatrixMode(GL_TEXTURE);
            glLoadMatrixf(placements_[i].data());
            glUniform1i(glGetUniformLocation(program_, ("L" + std::to_string(i)).c_str()), static_cast<GLint>(i));
            glUniform1f(glGetUniformLocation(program_, ("opacityL" + std::to_string(i)).c_str()), 0.5f);
        }
        glMatrixMode(GL_MODELVIEW);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        const float u = render_width / 2048.0f;
        const float v = render_height / 2048.0f;
        const float corners[4][4] = {{-1, -1, 0, 0}, {-1, 1, 0, v}, {1, 1, u, v}, {1, -1, u, 0}};
        glBegin(GL_QUADS);
        for (const auto& c : corners) {
            for (int unit = 0; unit < qvl_track::slot_count(); ++unit)
                glMultiTexCoord2f(GL_TEXTURE0 + unit, c[2], c[3]);
            glVertex2f(c[0], c[1]);
        }
        glEnd();
        glUseProgram(0);
        glActiveTexture(GL_TEXTURE0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

private:
    GLuint program_ = 0;
    GLuint target_ = 0;
    GLuint framebuffer_ = 0;
    std::vector<GLuint> textures_;
    std::vector<std::array<GLfloat, 16>> placements_;
};

double timed_ms(const std::function<void()>& pass)
{
    const auto start = std::chrono::steady_clock::now();
    pass();
    glFinish();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration runs a bare pass and a track pass back to back, so both
// see the same load of the machine; the iteration time is the track's.
void track_mix_against_bare(benchmark::State& state)
{
    qvl_make_gl_current();
    const int layers = static_cast<int>(state.range(0));
    mix_scene scene(layers);
    // The bare pass takes the shader and the clip textures of the track's first mix.
    scene.mix_once();
    bare_pass bare(scene, layers);
    qvl_bench_against(state, timed_ms, [&] { bare.run(); }, [&] { scene.mix_once(); }, "bare_ms", "track_ms");
}

} // namespace

BENCHMARK(track_mix_against_bare)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3);

BENCHMARK_MAIN();
