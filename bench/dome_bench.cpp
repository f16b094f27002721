// The dome projection correction pass at the render size 1920 x 1080: the
// canvas drawn through its warp, blend and black-level maps into a
// framebuffer object.
//
// pass_against_bare: against bare OpenGL doing the same work in the same
// run: the same shader, the same four rectangle textures, one quad into the
// same framebuffer object. Every pass ends with glFinish; each iteration
// runs the reference and the measured pass back to back, so both see the
// same load of the machine.
#include "core/qvl_settings.h"
#include "core/qvl_utils.h"
#include "keystone/qvl_domecorrection.h"
#include "tests/support/qvl_gl_window.h"
#include "tests/support/qvl_temp_resources.h"

#include <GL/glew.h>
#include "bench/qvl_bench_rounds.h"
#include "bench/qvl_gl_timed.h"

#include <benchmark/benchmark.h>

#include <array>
#include <functional>
#include <vector>
#include <wx/filename.h>

namespace {

const int render_width = 1920;
const int render_height = 1080;
const unsigned dome_units = 4;

GLuint new_rectangle_texture()
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_RECTANGLE, texture);
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA8, render_width, render_height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 nullptr);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    return texture;
}

// The render size and the three maps in the user's folder. The settings are
// held for the whole run, as the program holds them while it runs: the pass
// asks them for the render size every frame, and with no holder each asking
// would load config.xml from disk and write it back, a cost of the
// benchmark's making that no frame in the program pays.
class dome_maps {
public:
    dome_maps()
    {
        settings_->set_int("/windows/out/", "use_different_rendersize", 1);
        settings_->set_int("/windows/out/", "rendersizeX", render_width);
        settings_->set_int("/windows/out/", "rendersizeY", render_height);
        wxFileName::Mkdir(qvl_domecorrection::map_folder(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        const std::array<const char*, 3> names{qvl_domecorrection::warp_map_name, qvl_domecorrection::blend_map_name,
                                               qvl_domecorrection::black_map_name};
        const std::array<unsigned char, 3> bytes{128, 128, 0};
        for (size_t i = 0; i < names.size(); ++i) {
            const std::vector<unsigned char> map(static_cast<size_t>(render_width) * render_height * 4, bytes[i]);
            save_png(render_width, render_height, map.data(), qvl_domecorrection::map_folder() + names[i], 4);
        }
    }

private:
    qvl_temp_resources resources_;
    qvl_use<qvl_settings> settings_;
};

// The target both passes draw into, in the pass's state.
class dome_target {
public:
    dome_target() : canvas_(new_rectangle_texture()), target_(new_rectangle_texture())
    {
        glGenFramebuffers(1, &framebuffer_);
    }
    ~dome_target()
    {
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteTextures(1, &canvas_);
        glDeleteTextures(1, &target_);
    }
    dome_target(const dome_target&) = delete;
    dome_target& operator=(const dome_target&) = delete;

    GLuint canvas() const { return canvas_; }

    void run(const std::function<void()>& draw)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, target_, 0);
        glViewport(0, 0, render_width, render_height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 1, 0, 1, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        draw();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

private:
    GLuint canvas_;
    GLuint target_;
    GLuint framebuffer_ = 0;
};

// The pass done by hand: the shader, the maps as the pass reads them, one
// quad.
class bare_pass {
public:
    bare_pass()
    {
        const GLuint shader = glCreateShader(GL_FRAGMENT_SHADER);
        const char* text = qvl_domecorrection::dome_shader_source();
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        program_ = glCreateProgram();
        glAttachShader(program_, shader);
        glLinkProgram(program_);
        glDeleteShader(shader);
        maps_ = {0, qvl_domecorrection::load_dome_map(qvl_domecorrection::warp_map_name),
                 qvl_domecorrection::load_dome_map(qvl_domecorrection::blend_map_name),
                 qvl_domecorrection::load_dome_map(qvl_domecorrection::black_map_name)};
    }
    ~bare_pass()
    {
        glDeleteTextures(3, &maps_[1]);
        glDeleteProgram(program_);
    }
    bare_pass(const bare_pass&) = delete;
    bare_pass& operator=(const bare_pass&) = delete;

    void draw(GLuint canvas)
    {
        const std::array<const char*, dome_units> samplers{"fbo_content", "qvl_tex_warpmap_png_qvl",
                                                           "qvl_tex_blendmap_png_qvl",
                                                           "qvl_tex_blackadjustmap_png_qvl"};
        maps_[0] = canvas;
        glUseProgram(program_);
        glUniform2f(glGetUniformLocation(program_, "rendersize"), render_width, render_height);
        glUniform1f(glGetUniformLocation(program_, "warp_standin"), 0);
        for (unsigned unit = 0; unit < dome_units; ++unit) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glBindTexture(GL_TEXTURE_RECTANGLE, maps_[unit]);
            glUniform1i(glGetUniformLocation(program_, samplers[unit]), static_cast<GLint>(unit));
        }
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex2f(0, 0);
        glTexCoord2f(render_width, 0);
        glVertex2f(1, 0);
        glTexCoord2f(render_width, render_height);
        glVertex2f(1, 1);
        glTexCoord2f(0, render_height);
        glVertex2f(0, 1);
        glEnd();
        for (unsigned unit = dome_units; unit-- > 0;) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glBindTexture(GL_TEXTURE_RECTANGLE, 0);
        }
        glUseProgram(0);
    }

private:
    GLuint program_ = 0;
    std::array<GLuint, dome_units> maps_{};
};

void pass_against_bare(benchmark::State& state)
{
    qvl_make_gl_current();
    const dome_maps maps;
    dome_target target;
    bare_pass bare;
    qvl_domecorrection correction;
    qvl_bench_against(
        state, qvl_gl_timed_ms, [&] { target.run([&] { bare.draw(target.canvas()); }); },
        [&] { target.run([&] { correction.draw_dome_correction(target.canvas()); }); }, "bare_ms", "pass_ms");
}

} // namespace

BENCHMARK(pass_against_bare)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3);

BENCHMARK_MAIN();
