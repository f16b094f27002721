// The keystone pass at the render size 1920 x 1080: a panorama of three
// beamers with soft edges, each beamer a grid of 8 x 8 pivots evaluated at
// grade 16 and showing the skin's checker board, the mask composed over the
// result into a 2048 x 2048 target.
//
// pass_against_bare/<samples>: against bare OpenGL drawing the same meshes in
// the same run: every surface evaluated on the CPU into vertex arrays each
// frame and drawn as triangle strips, the same textures, the same compose
// shader, the same kind of framebuffer objects (at 4 samples a multisampled
// one resolved into the canvas). Every pass ends with glFinish; each
// iteration runs the reference and the measured pass back to back, so both
// see the same load of the machine.
#include "core/qvl_settings.h"
#include "keystone/qvl_keystone2.h"
#include "media/qvl_mediamanager.h"
#include "tests/support/qvl_gl_window.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_files.h"
#include "widgets/qvl_widgetregistry.h"

#include <GL/glew.h>
#include "bench/qvl_bench_rounds.h"
#include "bench/qvl_gl_timed.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

const int render_width = 1920;
const int render_height = 1080;
const int target_side = 2048;
const int beamers = 3;
const int beamer_pivots = 8;
const int beamer_grade = 16;

// Allocates storage without pixel data and leaves the target unbound; the caller owns the name.
// The minifying filter is set because a 2D texture's default expects mipmaps, and this one has
// only level 0.
GLuint new_texture(GLenum target, int width, int height)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(target, texture);
    glTexImage2D(target, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glBindTexture(target, 0);
    return texture;
}

// The state the output stage sets around the keystone pass.
void enter_pass_state()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Maps the unit square onto the whole viewport, so pivot positions from 0 to 1 span the render
    // size and z from -1 to 1 stays in view.
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glViewport(0, 0, render_width, render_height);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
}

// The keystone editor with the panorama, as the program holds it.
class keystone_scene {
public:
    // Writes the settings before the registry, the media manager and the editor are made. The GL
    // context must already be current, since the target texture is created here.
    explicit keystone_scene(int samples)
    {
        resources_.write("skin/keystone/256/checker.png", shipped_resource("skin/keystone/256/checker.png"));
        {
            qvl_use<qvl_settings> settings;
            settings->set_int("/windows/out/", "use_different_rendersize", 1);
            settings->set_int("/windows/out/", "rendersizeX", render_width);
            settings->set_int("/windows/out/", "rendersizeY", render_height);
            settings->set_int("/performance/", "keystone_multisampling_size", samples);
        }
        qvl_widgetregistry::create();
        media_manager_ = std::make_unique<qvl_mediamanager>();
        editor_ = std::make_unique<qvl_keystone2>();
        editor_->beamers().set_value(beamers);
        editor_->build_panorama();
        for (const qvl_ptr<qvl_keystone2element>& e : editor_->elements()) {
            // This compares by the order of the enumerators: types after type_overlap_both are
            // skipped and keep the pivots, grade and texture they already have.
            if (e->type > qvl_keystone2element::type_overlap_both)
                continue;
            e->helper_texture = "checker";
            e->helper_texture_size = "256";
            e->inumpivots = beamer_pivots;
            e->iprecision = beamer_grade;
            // The pivot count and grade are set first. cpu_mesh::evaluate later reads inumpivots
            // squared pivots from the element, indices 0 to 63 for a count of 8.
            e->build_grid();
        }
        target_ = new_texture(GL_TEXTURE_2D, target_side, target_side);
    }
    // The editor is reset by hand because members are destroyed only after this body has run,
    // which would be after the registry is gone.
    ~keystone_scene()
    {
        glDeleteTextures(1, &target_);
        editor_.reset();
        qvl_widgetregistry::destroy();
    }
    keystone_scene(const keystone_scene&) = delete;
    keystone_scene& operator=(const keystone_scene&) = delete;

    // The attribute push covers the enable flags, the blend function and the clear colour, but
    // neither the viewport nor the matrices. Those are set anew by enter_pass_state on each run,
    // so the measured and the bare pass start alike whichever ran before.
    void pass()
    {
        glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
        enter_pass_state();
        editor_->render_output(target_);
        glPopAttrib();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    qvl_keystone2& editor() const { return *editor_; }
    GLuint target() const { return target_; }

private:
    // Declared first and so destroyed last: the temporary files outlive the media manager and the
    // editor.
    qvl_temp_resources resources_;
    std::unique_ptr<qvl_mediamanager> media_manager_;
    std::unique_ptr<qvl_keystone2> editor_;
    GLuint target_ = 0;
};

// One surface's mesh evaluated on the CPU as the evaluators do: a Bezier
// patch of the n x n pivots (the row runs along the first parameter), at
// grade + 1 points per side.
class cpu_mesh {
public:
    // Sums all pivots, weighted by the product of two Bernstein weights, at every point of the
    // mesh. With 8 x 8 pivots and grade 16 that is 17 x 17 = 289 points of 64 terms each. The z
    // coordinate stays 0, as depth comes from the caller's translation. Repeated calls at the same
    // size reuse the vectors' storage, because assign and clear keep the capacity.
    void evaluate(const qvl_keystone2element& e)
    {
        const int n = e.inumpivots;
        const int steps = e.iprecision;
        double s_scale = 1;
        double t_scale = 1;
        e.get_texcoord_scale(s_scale, t_scale);
        // An element with a helper texture takes its grid coordinates, one without takes its own
        // texture coordinates; both are scaled by the factors fetched above.
        const bool by_grid = !e.helper_texture.empty();
        side_ = steps + 1;
        positions_.assign(static_cast<size_t>(side_) * side_ * 3, 0);
        texcoords_.assign(static_cast<size_t>(side_) * side_ * 2, 0);
        colours_.assign(static_cast<size_t>(side_) * side_ * 4, 0);
        std::vector<double> bu(static_cast<size_t>(n));
        std::vector<double> bv(static_cast<size_t>(n));
        for (int a = 0; a <= steps; ++a) {
            // The weights along the first parameter depend on a alone, so they are worked out once
            // per a and reused for every b.
            bernstein(n, static_cast<double>(a) / steps, bu);
            for (int b = 0; b <= steps; ++b) {
                bernstein(n, static_cast<double>(b) / steps, bv);
                // Points are stored row by row, with b choosing the row. At grade 16, a = 2 and b
                // = 1 give 1 * 17 + 2 = 19. The index list below relies on this layout.
                const size_t k = static_cast<size_t>(b) * side_ + a;
                for (int j = 0; j < n; ++j) {
                    for (int i = 0; i < n; ++i) {
                        const double w = bu[static_cast<size_t>(i)] * bv[static_cast<size_t>(j)];
                        const qvl_keystone2pivot& p = *e.pivot(static_cast<size_t>(j * n + i));
                        const wxRealPoint uv = by_grid ? p.get_grid_coords() : p.get_texcoords();
                        positions_[k * 3] += static_cast<float>(w * p.trans_x);
                        positions_[k * 3 + 1] += static_cast<float>(w * p.trans_y);
                        texcoords_[k * 2] += static_cast<float>(w * uv.x * s_scale);
                        texcoords_[k * 2 + 1] += static_cast<float>(w * uv.y * t_scale);
                        const qvl_color& c = p.get_colour();
                        colours_[k * 4] += static_cast<float>(w * c.r);
                        colours_[k * 4 + 1] += static_cast<float>(w * c.g);
                        colours_[k * 4 + 2] += static_cast<float>(w * c.b);
                        colours_[k * 4 + 3] += static_cast<float>(w * c.a);
                    }
                }
            }
        }
        // Each strip zigzags between row b and row b + 1. At grade 16 the first one runs 0, 17, 1,
        // 18 and so on up to 16, 33, which makes 34 indices, and the 16 strips together hold 544.
        indices_.clear();
        for (int b = 0; b < steps; ++b) {
            for (int a = 0; a <= steps; ++a) {
                indices_.push_back(static_cast<GLuint>(b * side_ + a));
                indices_.push_back(static_cast<GLuint>((b + 1) * side_ + a));
            }
        }
    }

    // Needs a call to evaluate first; before that side_ is 0 and nothing is drawn. The pointers
    // refer to client memory, so no buffer may be bound to GL_ARRAY_BUFFER or
    // GL_ELEMENT_ARRAY_BUFFER. Without coloured, the current GL colour applies to the whole mesh.
    void draw(bool coloured) const
    {
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, positions_.data());
        glTexCoordPointer(2, GL_FLOAT, 0, texcoords_.data());
        if (coloured) {
            glEnableClientState(GL_COLOR_ARRAY);
            glColorPointer(4, GL_FLOAT, 0, colours_.data());
        }
        // Two indices per point of a row, the same count evaluate wrote for each strip, so strip b
        // starts at b * row.
        const GLsizei row = 2 * side_;
        for (int b = 0; b + 1 < side_; ++b)
            glDrawElements(GL_TRIANGLE_STRIP, row, GL_UNSIGNED_INT, indices_.data() + static_cast<size_t>(b) * row);
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
    }

private:
    // Fills the n weights of degree m = n - 1 at x; weights must already hold n entries. For n = 3
    // and x = 0.5 they are 0.25, 0.5 and 0.25. The weights add up to 1, and at x = 0 or x = 1 only
    // the first or the last is not zero, so the patch meets its corner pivots.
    static void bernstein(int n, double x, std::vector<double>& weights)
    {
        const int m = n - 1;
        double binomial = 1;
        for (int i = 0; i <= m; ++i) {
            double w = binomial;
            for (int k = 0; k < i; ++k)
                w *= x;
            for (int k = i; k < m; ++k)
                w *= 1 - x;
            weights[static_cast<size_t>(i)] = w;
            // Steps from one binomial coefficient to the next. For m = 7 it goes 1, 1 * 7 / 1 = 7,
            // 7 * 6 / 2 = 21, 21 * 5 / 3 = 35. Multiplying before dividing keeps each of these a
            // whole number.
            binomial = binomial * (m - i) / (i + 1);
        }
    }

    int side_ = 0;
    std::vector<float> positions_;
    std::vector<float> texcoords_;
    std::vector<float> colours_;
    std::vector<GLuint> indices_;
};

// The pass written out in plain OpenGL.
class bare_pass {
public:
    // Keeps only a reference to the scene, which must outlive this object. The multisampled
    // framebuffer with its colour and depth storage is made only when samples is above 0.
    bare_pass(const keystone_scene& scene, int samples) : scene_(scene), samples_(samples)
    {
        canvas_ = new_texture(GL_TEXTURE_RECTANGLE, render_width, render_height);
        glGenFramebuffers(1, &framebuffer_);
        if (samples_ > 0) {
            glGenFramebuffers(1, &multisample_framebuffer_);
            glBindFramebuffer(GL_FRAMEBUFFER, multisample_framebuffer_);
            glGenRenderbuffers(2, renderbuffers_);
            glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[0]);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_RGBA8, render_width, render_height);
            glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[1]);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_DEPTH_COMPONENT24, render_width,
                                             render_height);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers_[0]);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffers_[1]);
        }
        // Only a fragment shader is attached, so the fixed-function vertex stage stays in force
        // and the matrix stack and vertex arrays keep working while the program is in use.
        const GLuint shader = glCreateShader(GL_FRAGMENT_SHADER);
        const char* text = qvl_keystone2::compose_shader_source();
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        program_ = glCreateProgram();
        glAttachShader(program_, shader);
        glLinkProgram(program_);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    ~bare_pass()
    {
        glDeleteFramebuffers(1, &framebuffer_);
        if (samples_ > 0) {
            glDeleteFramebuffers(1, &multisample_framebuffer_);
            glDeleteRenderbuffers(2, renderbuffers_);
        }
        glDeleteTextures(1, &canvas_);
        glDeleteProgram(program_);
    }
    bare_pass(const bare_pass&) = delete;
    bare_pass& operator=(const bare_pass&) = delete;

    // Draws the surfaces into the canvas, directly or through the multisampled framebuffer and a
    // resolve, then composes canvas and mask into the scene's target. framebuffer_ serves both
    // stages with a different texture attached each time.
    void run()
    {
        glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
        enter_pass_state();
        glClearColor(0, 0, 0, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, samples_ > 0 ? multisample_framebuffer_ : framebuffer_);
        // The canvas is attached on every run because the previous run left the scene's target on
        // this framebuffer. No depth buffer is attached here, so the depth test passes for every
        // fragment.
        if (samples_ == 0)
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, canvas_, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        draw_surfaces();
        if (samples_ > 0) {
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, canvas_, 0);
            // Binding GL_FRAMEBUFFER set both the read and the draw side, so the read side is
            // pointed back at the multisampled source. Source and destination rectangles have the
            // same size, as a multisample resolve requires.
            glBindFramebuffer(GL_READ_FRAMEBUFFER, multisample_framebuffer_);
            glBlitFramebuffer(0, 0, render_width, render_height, 0, 0, render_width, render_height,
                              GL_COLOR_BUFFER_BIT, GL_LINEAR);
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        }
        // Attaching the target takes the canvas off the framebuffer, so compose can sample the
        // canvas without reading from what it draws into. The clear covers the full 2048 x 2048,
        // while the viewport limits drawing to 1920 x 1080.
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, scene_.target(), 0);
        glClear(GL_COLOR_BUFFER_BIT);
        compose();
        glPopAttrib();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

private:
    void draw_surfaces()
    {
        glPushMatrix();
        glActiveTexture(GL_TEXTURE0);
        for (const qvl_ptr<qvl_keystone2element>& e : scene_.editor().elements()) {
            glEnable(GL_TEXTURE_2D);
            e->bind_source_texture();
            mesh_.evaluate(*e);
            // The inner matrix pair confines the surface's own offset to it, while the depth step
            // after the pop adds up: the third surface is drawn at 2 * qvl_depth_step. The outer
            // pair drops the sum at the end.
            glPushMatrix();
            glTranslatef(e->trans_x, e->trans_y, 0);
            const bool soft = e->type == qvl_keystone2element::type_ramp_rising ||
                              e->type == qvl_keystone2element::type_ramp_falling;
            // Set again for each surface, since drawing with a colour array leaves the current
            // colour undefined. The two ramp types are drawn without their pivot colours and take
            // this white.
            glColor4f(1, 1, 1, 1);
            mesh_.draw(!soft);
            glPopMatrix();
            glTranslatef(0, 0, qvl_depth_step);
            glDisable(GL_TEXTURE_2D);
        }
        glPopMatrix();
    }

    // Draws the mask's surface with the canvas on texture unit 0 and the mask's texture on unit 1.
    // The sampler uniforms are set after glUseProgram because glUniform1i acts on the program in
    // use.
    void compose()
    {
        const qvl_keystone2element& surface = *scene_.editor().mask().surface();
        mesh_.evaluate(surface);
        glUseProgram(program_);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_RECTANGLE, canvas_);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_RECTANGLE, scene_.editor().mask().texture());
        glUniform1i(glGetUniformLocation(program_, "TSAMP0"), 0);
        glUniform1i(glGetUniformLocation(program_, "TSAMP1"), 1);
        glActiveTexture(GL_TEXTURE0);
        glPushMatrix();
        glTranslatef(surface.trans_x, surface.trans_y, 2 * qvl_depth_step);
        mesh_.draw(true);
        glPopMatrix();
        glUseProgram(0);
    }

    const keystone_scene& scene_;
    int samples_;
    cpu_mesh mesh_;
    GLuint canvas_ = 0;
    GLuint framebuffer_ = 0;
    GLuint multisample_framebuffer_ = 0;
    GLuint renderbuffers_[2] = {0, 0};
    GLuint program_ = 0;
};

void pass_against_bare(benchmark::State& state)
{
    // The context comes first, as both constructors create GL objects. The scene is declared
    // before the bare pass and so is destroyed after it, which keeps the reference inside the bare
    // pass valid.
    qvl_make_gl_current();
    const int samples = static_cast<int>(state.range(0));
    keystone_scene scene(samples);
    bare_pass bare(scene, samples);
    qvl_bench_against(state, qvl_gl_timed_ms, [&] { bare.run(); }, [&] { scene.pass(); }, "bare_ms", "pass_ms");
}

} // namespace

BENCHMARK(pass_against_bare)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3);

BENCHMARK_MAIN();
