// One output-stage frame at the render size 1920 x 1080: two tracks of two
// layers of 512 x 512 solid clips, compositing through the wipe shader, a
// final effect with a slider, a colour and a picture, the keystone pass (one
// surface of the editor's keystone editor over the output), the preview and
// the 640 x 480 virtual output.
//
// stage_against_bare: against a bare OpenGL frame of the same passes in the
// same run: the same shader texts (the tracks', the compositing shader, the
// effect source) compiled once, the same clip and picture textures, one
// framebuffer object, one quad per pass.
// sharing_on_against_off: the stage's frame with frame sharing on against
// the same stage without it.
// Every frame ends with glFinish; each iteration runs the reference and the
// measured frame back to back, so both see the same load of the machine.
#include "core/qvl_globals.h"
#include "core/qvl_settings.h"
#include "core/qvl_texturepool.h"
#include "core/qvl_utils.h"
#include "media/qvl_cached_pic.h"
#include "media/qvl_clip.h"
#include "media/qvl_effectsmanager.h"
#include "media/qvl_mediamanager.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_render.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "tests/support/qvl_effect_packs.h"
#include "tests/support/qvl_gl_test.h"
#include "tests/support/qvl_gl_window.h"
#include "tests/support/qvl_solid_media.h"
#include "tests/support/qvl_temp_resources.h"
#include "widgets/qvl_widgetregistry.h"

#include "bench/qvl_bench_rounds.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>
#include <wx/utils.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The render size both sides draw at: stage_scene writes it into the settings, bare_frame uses it
// for its viewports. Changing it here keeps the two frames equal in pixels.
const int render_width = 1920;
const int render_height = 1080;
// Edge of the bare frame's square targets. It must be no smaller than either render edge, because
// the passes fill just the 1920 x 1080 corner and quad() scales its texture coordinates to that
// corner.
const int target_side = 2048;
const int clip_side = 512;
const int tracks = 2;
const int layers_per_track = 2;
const int virtual_width = 640;
const int virtual_height = 480;
const int preview_width = 320;
const int preview_height = 240;

// The mixer as the object graph builds it, with two output stages drawing
// the same tracks through x.fxpack: one without frame sharing, one with it.
class stage_scene {
public:
    // Files and settings are written before any mixer object is built, so they are in place
    // whenever those objects read them. The stages come after the track manager, the effects
    // manager and the editor, and the frames drawn at the end need the clips already in their
    // layers.
    stage_scene()
    {
        // A single blend mode: the layer is mixed over what lies below with the weight OPACITY *
        // alpha. With the opacity 0.5 set below and opaque clips that is 0.5, an even mix.
        resources_.write("layer-wipe-track/layermodes.txt",
                         "header\nBUFCOL = vec4(mix(BUFCOL.rgb, LAYCOL.rgb, OPACITY * LAYCOL.a), 1.0);//Normal\n");
        // A single wipe mode that leaves the coordinates alone and answers the track's status in
        // all four channels.
        resources_.write("layer-wipe-track/wipemodes.txt",
                         "header\n//--Plain\nvec2 coord_Plain(float status, vec2 tc) { return tc; }\n"
                         "vec4 color_Plain(float status, vec2 tc, vec4 col) { return vec4(status); }\n");
        // The program's own packs, which every clip's effect pass uses, and
        // the final effect of the stage.
        resources_.copy_shipped_effects();
        resources_.write("effects/x.fxpack",
                         effect_pack_bytes("x", final_effect_source,
                                           {{"p.png", two_colour_png(64, 32, {255, 0, 0, 255}, {0, 0, 255, 255})}}));
        {
            // The inner block ends the settings handle's life before the objects below are made.
            qvl_use<qvl_settings> settings;
            settings->set_int("/windows/out/", "use_different_rendersize", 1);
            settings->set_int("/windows/out/", "rendersizeX", render_width);
            settings->set_int("/windows/out/", "rendersizeY", render_height);
            settings->set_int("/windows/misc/", "track_count", tracks);
        }
        qvl_widgetregistry::create();
        media_manager_ = std::make_unique<qvl_mediamanager>();
        manager_ = new qvl_trackmanager;
        bring_to_front(manager_);
        effects_ = std::make_unique<qvl_effectsmanager>();
        // The editor's keystone editor warps the output: one surface over it.
        editor_ = new qvl_editor;
        bring_to_front(editor_);
        plain_ = new_stage(false);
        sharing_ = new_stage(true);
        // The values and opacities set here are repeated as literals in bare_frame's track_pass()
        // and composite_pass(); change them together, or the two frames no longer do the same
        // work.
        for (int t = 0; t < tracks; ++t) {
            qvl_track& track = *manager_->tracks()[static_cast<size_t>(t)];
            track.set_value_no_partner(t == 0 ? 1.0f : 0.4f);
            for (int slot = 0; slot < layers_per_track; ++slot) {
                // The clip gets a bare pointer while media_ keeps the ownership, so a medium has
                // to outlive its clip. The colour differs by track and slot: red is 0 or 60, green
                // 90 or 130.
                media_.push_back(std::make_unique<qvl_solid_media>(
                    clip_side, clip_side, std::array<uint8_t, 4>{uint8_t(60 * t), uint8_t(90 + 40 * slot), 200, 255}));
                auto* clip = new qvl_clip;
                clip->set_media(media_.back().get());
                clips_.emplace_back(clip);
                track.add_layer(clips_.back(), slot)->set_effective(qvl_layer::row_opacity, 0.5f);
            }
        }
        // Draws both stages at least three times, then goes on while pictures are loading, up to
        // 200 rounds. The sleeps add up to one second at most (200 x 5 ms), so a picture that
        // never arrives cannot hang the benchmark. bare_frame relies on these frames, since it
        // reads textures and shader text from the scene.
        for (int i = 0; i < 200 && (i < 3 || pictures_loading > 0); ++i) {
            frame(*plain_);
            frame(*sharing_);
            wxMilliSleep(5);
        }
    }
    // The order matters: the clips are queued while the registry still exists, the stages go
    // before it, and the media are freed last because the clips point at them.
    ~stage_scene()
    {
        for (const qvl_ptr<qvl_clip>& clip : clips_)
            qvl_widgetregistry::instance()->queue_delete(clip);
        delete sharing_;
        delete plain_;
        qvl_widgetregistry::destroy();
        effects_.reset();
        media_.clear();
    }
    stage_scene(const stage_scene&) = delete;
    stage_scene& operator=(const stage_scene&) = delete;

    // What the program does for the stage in one frame: the frame textures
    // back to the pool, then the stage's draw into the editor canvas.
    void frame(qvl_render& stage)
    {
        media_manager_->update();
        window_.bind();
        stage.draw();
        qvl_framebufferobject::unbind();
        // Counted after the draw, so the next frame has a new number, whichever stage draws it.
        ++frame_counter;
    }

    const qvl_track& track(int t) const { return *manager_->tracks()[static_cast<size_t>(t)]; }
    qvl_render& plain() const { return *plain_; }
    qvl_render& sharing() const { return *sharing_; }
    // The layer must hold a clip. The texture still belongs to the clip's side; the caller borrows
    // its name.
    GLuint clip_texture(int t, int slot) const
    {
        return track(t).layer_at(slot)->get_clip()->output_texture();
    }
    GLuint picture_texture() const
    {
        // Starts as black_texture, which is therefore the answer if get_texture leaves the
        // variable untouched. Index 1 is the effect's second sampler, the picture; effect_pass()
        // binds it to unit 1 likewise.
        GLuint texture = black_texture;
        effects_->find("x")->get_samplers()[1].picture->get_texture(texture, nullptr, 0);
        return texture;
    }
    const wxString& effect_text() const { return effects_->find("x")->get_source(); }

private:
    // Builds a stage with the final effect x; the caller owns it. Sharing is chosen through the
    // settings, written just before the constructor runs. Each call overwrites the same two
    // entries, so after both calls they hold the values of the sharing stage.
    static qvl_render* new_stage(bool sharing)
    {
        {
            qvl_use<qvl_settings> settings;
            settings->set_int("/media/virtual/", "start_syphon_server", sharing ? 1 : 0);
            settings->set_string("/media/virtual/", "syphon_server_name", sharing ? "bench" : "Quorvelle");
        }
        qvl_render* stage = new qvl_render;
        // The stage's own saved state serves as a template: only the name of the final effect is
        // replaced before it is loaded back. This relies on save_xml writing a RenderOutput
        // element with a FinalFX child.
        TiXmlElement saved("Render");
        stage->save_xml(saved);
        TiXmlElement* element = saved.FirstChildElement("RenderOutput");
        element->FirstChildElement("FinalFX")->SetAttribute("name", "x");
        stage->load_xml(element, 0);
        return stage;
    }

    // Declared first and so destroyed last: the resource folder's object outlives the other
    // members.
    qvl_temp_resources resources_;
    std::unique_ptr<qvl_mediamanager> media_manager_;
    std::unique_ptr<qvl_effectsmanager> effects_;
    qvl_trackmanager* manager_ = nullptr;
    qvl_editor* editor_ = nullptr;
    // Owned by this class and deleted in the destructor, ahead of the registry.
    qvl_render* plain_ = nullptr;
    qvl_render* sharing_ = nullptr;
    std::vector<std::unique_ptr<qvl_solid_media>> media_;
    std::vector<qvl_ptr<qvl_clip>> clips_;
    // Stands in for the editor canvas; frame() binds it before each draw.
    qvl_offscreen_target window_{preview_width, preview_height};
};

GLuint compiled(GLenum kind, const std::string& source)
{
    // The null length tells OpenGL that the text ends at its zero byte. glShaderSource copies the
    // text, so the string need not live longer than the call.
    const GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    return shader;
}

GLuint program_of(const wxString& vertex, const wxString& fragment)
{
    const GLuint program = glCreateProgram();
    // With an empty vertex text no vertex shader is attached and the fixed-function vertex stage
    // does that work, as for the effect program.
    if (!vertex.empty())
        glAttachShader(program, compiled(GL_VERTEX_SHADER, vertex.utf8_string()));
    glAttachShader(program, compiled(GL_FRAGMENT_SHADER, fragment.utf8_string()));
    glLinkProgram(program);
    return program;
}

// Null pixels reserve the storage without filling it. The minifying filter has to be set: the
// default one expects mipmaps, and without them the texture would be incomplete and could not be
// sampled properly. The texture stays bound on return.
GLuint new_texture(int width, int height)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    return texture;
}

// The stage's passes written out in plain OpenGL.
class bare_frame {
public:
    // The scene must have drawn already, which its constructor sees to. Programs and targets are
    // made here and owned; the clip and picture textures are the scene's own, so the scene has to
    // outlive this object.
    explicit bare_frame(const stage_scene& scene)
    {
        for (int t = 0; t < tracks; ++t) {
            track_programs_.push_back(program_of(qvl_track::vertex_source(), scene.track(t).fragment_source()));
            track_targets_.push_back(new_texture(target_side, target_side));
            // Stored track by track: slot s of track t is at t * layers_per_track + s, so track 1,
            // slot 0 is entry 2.
            for (int slot = 0; slot < layers_per_track; ++slot)
                clip_textures_.push_back(scene.clip_texture(t, slot));
        }
        composite_program_ = program_of(qvl_render::vertex_source(tracks), scene.plain().current_fragment_source());
        effect_program_ = program_of("", scene.effect_text());
        picture_ = scene.picture_texture();
        composite_ = new_texture(target_side, target_side);
        effect_out_ = new_texture(target_side, target_side);
        keystoned_ = new_texture(target_side, target_side);
        // Larger than the virtual output; the pass fills its 640 x 480 corner.
        virtual_out_ = new_texture(1024, 512);
        preview_ = new_texture(preview_width, preview_height);
        glGenFramebuffers(1, &framebuffer_);
    }
    // The clip textures and the picture are left out because they belong to the scene.
    ~bare_frame()
    {
        glDeleteFramebuffers(1, &framebuffer_);
        for (GLuint texture : {composite_, effect_out_, keystoned_, virtual_out_, preview_})
            glDeleteTextures(1, &texture);
        glDeleteTextures(static_cast<GLsizei>(track_targets_.size()), track_targets_.data());
        for (GLuint program : track_programs_)
            glDeleteProgram(program);
        glDeleteProgram(composite_program_);
        glDeleteProgram(effect_program_);
    }
    bare_frame(const bare_frame&) = delete;
    bare_frame& operator=(const bare_frame&) = delete;

    // Each pass samples what an earlier one drew, so the order is fixed: tracks, composite,
    // effect, keystoned copy, virtual output. The preview branches off the effect's output, not
    // off the keystoned picture.
    void run()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        for (int t = 0; t < tracks; ++t)
            track_pass(t);
        composite_pass();
        effect_pass();
        copy_pass(effect_out_, keystoned_, render_width, render_height);
        copy_pass(keystoned_, virtual_out_, virtual_width, virtual_height);
        copy_pass(effect_out_, preview_, preview_width, preview_height);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glActiveTexture(GL_TEXTURE0);
    }

private:
    // Points the one framebuffer object at another texture; run() must have bound it. The viewport
    // limits the drawing but not glClear, which clears the whole texture, 2048 x 2048 for the
    // large targets.
    void target(GLuint texture, int width, int height)
    {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        glViewport(0, 0, width, height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // The program must be in use, because glUniform1i writes to the current one. A name the linked
    // program lacks gives location -1, which OpenGL ignores silently. The given unit stays active
    // afterwards.
    static void sampler(GLuint program, const std::string& name, int unit, GLuint texture)
    {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glBindTexture(GL_TEXTURE_2D, texture);
        glUniform1i(glGetUniformLocation(program, name.c_str()), unit);
    }

    // Covers the viewport and samples the used corner of a large target: u is 1920 / 2048 =
    // 0.9375, v is 1080 / 2048, about 0.527. Each unit gets the same coordinates, and they are set
    // before glVertex2f because that call emits the vertex with the current values.
    static void quad(int units)
    {
        const float u = static_cast<float>(render_width) / target_side;
        const float v = static_cast<float>(render_height) / target_side;
        const float corners[4][4] = {{-1, -1, 0, 0}, {-1, 1, 0, v}, {1, 1, u, v}, {1, -1, u, 0}};
        glBegin(GL_QUADS);
        for (const auto& c : corners) {
            for (int unit = 0; unit < units; ++unit)
                glMultiTexCoord2f(GL_TEXTURE0 + static_cast<GLenum>(unit), c[2], c[3]);
            glVertex2f(c[0], c[1]);
        }
        glEnd();
    }

    void track_pass(int t)
    {
        target(track_targets_[static_cast<size_t>(t)], render_width, render_height);
        const GLuint program = track_programs_[static_cast<size_t>(t)];
        glUseProgram(program);
        for (int slot = 0; slot < layers_per_track; ++slot) {
            sampler(program, "L" + std::to_string(slot), slot,
                    clip_textures_[static_cast<size_t>(t * layers_per_track + slot)]);
            glUniform1f(glGetUniformLocation(program, ("opacityL" + std::to_string(slot)).c_str()), 0.5f);
        }
        // Coordinates go to slot_count() units, not merely to the two slots filled here.
        quad(qvl_track::slot_count());
        glUseProgram(0);
    }

    // Reads the track targets, so the track passes must have run. The statuses 1.0 and 0.4 are
    // those the scene gives its tracks.
    void composite_pass()
    {
        target(composite_, render_width, render_height);
        glUseProgram(composite_program_);
        for (int t = 0; t < tracks; ++t) {
            sampler(composite_program_, "TSAMP" + std::to_string(t), t, track_targets_[static_cast<size_t>(t)]);
            glUniform1f(glGetUniformLocation(composite_program_, ("TSTAT" + std::to_string(t)).c_str()),
                        t == 0 ? 1.0f : 0.4f);
        }
        quad(tracks);
        glUseProgram(0);
    }

    // The uniform names must match the effect source letter for letter; a mistyped one would drop
    // its value without an error.
    void effect_pass()
    {
        target(effect_out_, render_width, render_height);
        glUseProgram(effect_program_);
        sampler(effect_program_, "qvl_tex_plus_0_qvl", 0, composite_);
        sampler(effect_program_, "qvl_pic_p_png_qvl", 1, picture_);
        glUniform1f(glGetUniformLocation(effect_program_, "qvl_vertslider_Gain_0_2_0x5_qvl"), 1.0f);
        glUniform4f(glGetUniformLocation(effect_program_, "qvl_colorcontrol_Tint_1_0x5_0_1_qvl"), 1, 0.5f, 0, 1);
        quad(2);
        glUseProgram(0);
    }

    // Uses fixed-function texturing, so no program may be in use; the passes before it end with
    // glUseProgram(0). The viewport does the scaling: from 1920 x 1080 to 640 x 480 is 3 to 1
    // across and 2.25 to 1 down.
    void copy_pass(GLuint source, GLuint destination, int width, int height)
    {
        target(destination, width, height);
        glActiveTexture(GL_TEXTURE0);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, source);
        quad(1);
        glDisable(GL_TEXTURE_2D);
    }

    std::vector<GLuint> track_programs_;
    std::vector<GLuint> track_targets_;
    std::vector<GLuint> clip_textures_;
    GLuint composite_program_ = 0;
    GLuint effect_program_ = 0;
    GLuint picture_ = 0;
    GLuint composite_ = 0;
    GLuint effect_out_ = 0;
    GLuint keystoned_ = 0;
    GLuint virtual_out_ = 0;
    GLuint preview_ = 0;
    GLuint framebuffer_ = 0;
};

// glFinish waits for the graphics card; without it the figure would cover little more than issuing
// the commands. It also leaves no work pending that the next pass would pay for.
double timed_ms(const std::function<void()>& pass)
{
    const auto start = std::chrono::steady_clock::now();
    pass();
    glFinish();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void stage_against_bare(benchmark::State& state)
{
    // Needed first, since the scene and the bare frame create OpenGL objects in their
    // constructors. The bare frame is declared after the scene and so destroyed before it, as its
    // borrowed textures require.
    qvl_make_gl_current();
    stage_scene scene;
    bare_frame bare(scene);
    qvl_bench_against(state, timed_ms, [&] { bare.run(); }, [&] { scene.frame(scene.plain()); }, "bare_ms",
                      "stage_ms");
}

void sharing_on_against_off(benchmark::State& state)
{
    qvl_make_gl_current();
    stage_scene scene;
    // Both stages draw the same tracks, clips and effect through the same frame(), so the ratio on
    // to off shows what sharing costs: 2.0 ms off and 2.2 ms on give 1.1.
    qvl_bench_against(state, timed_ms, [&] { scene.frame(scene.plain()); }, [&] { scene.frame(scene.sharing()); },
                      "off_ms", "on_ms");
}

} // namespace

// Manual time makes the benchmark report the seconds passed to SetIterationTime, those of the
// measured round. The minimum of three seconds counts that time too, so a run lasts longer by its
// reference rounds.
BENCHMARK(stage_against_bare)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3);
BENCHMARK(sharing_on_against_off)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3);

BENCHMARK_MAIN();
