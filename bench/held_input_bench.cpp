// Valid input that held the frame step, each against the same work at its
// small end in one run (the calling thread's processor time):
// - a text clip of 40,000 lines (1 MB) rendered, against the 20 lines that
//   fill the output, at a render size of 1920 x 1080;
// - a frame step with a track's preview asked for 50 times (one bundle),
//   against one with it asked for once;
// - an effect pass whose program is compiled and first drawn, against a
//   pass of a program drawn before (what the effect programs' bound per
//   frame step spreads over the steps);
// - an SWF movie moved on by 8 days of its clock, against one frame.
#include "core/qvl_globals.h"
#include "core/qvl_texturepool.h"
#include "io/qvl_osc.h"
#include "media/qvl_cachedtext.h"
#include "media/qvl_clip.h"
#include "media/qvl_effectsmanager.h"
#include "media/qvl_mediamanager.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "platform/qvl_framebufferobject.h"
#include "platform/qvl_swfdefinition.h"
#include "platform/qvl_swfinstance.h"
#include "tests/support/qvl_effect_packs.h"
#include "tests/support/qvl_gl_window.h"
#include "tests/support/qvl_solid_media.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_files.h"
#include "widgets/qvl_oscmessage.h"
#include "widgets/qvl_widgetregistry.h"

#include "bench/qvl_bench_render_size.h"
#include "bench/qvl_bench_rounds.h"
#include "bench/qvl_cpu_timed.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

const int render_width = 1920;
const int render_height = 1080;
const int clip_side = 256;
const int long_text_lines = 40000;
const int filling_lines = 20;
const int preview_requests = 50;
const float one_frame_s = 0.04f;
const float eight_days_s = 691200.0f;

// The program's media and one track of one solid clip at the render size,
// with an OSC manager that previews are sent through (replies off).
class held_scene {
public:
    held_scene()
    {
        resources_.copy_shipped_mixing();
        qvl_bench_render_size(render_width, render_height, 1);
        qvl_widgetregistry::create();
        media_manager_ = std::make_unique<qvl_mediamanager>();
        effects_ = std::make_unique<qvl_effectsmanager>();
        manager_ = new qvl_trackmanager;
        bring_to_front(manager_);
        osc_ = std::make_unique<qvl_osc>();
        media_ = std::make_unique<qvl_solid_media>(clip_side, clip_side, std::array<uint8_t, 4>{200, 100, 40, 255});
        clip_ = qvl_ptr<qvl_clip>(new qvl_clip);
        clip_->set_media(media_.get());
        track().add_layer(clip_, 0);
    }
    ~held_scene()
    {
        osc_.reset();
        qvl_widgetregistry::instance()->queue_delete(clip_);
        qvl_widgetregistry::destroy();
        effects_.reset();
        media_.reset();
    }
    held_scene(const held_scene&) = delete;
    held_scene& operator=(const held_scene&) = delete;

    qvl_track& track() const { return *manager_->tracks().front(); }
    const qvl_ptr<qvl_clip>& clip() const { return clip_; }
    qvl_effectsmanager& effects() const { return *effects_; }
    const qvl_temp_resources& resources() const { return resources_; }

    // A new frame step: frame textures back, the clip rendered.
    void next_step()
    {
        ++frame_counter;
        recycle_textures_with_tag(texture_tag_frame);
        track().layer_at(0)->update_clip();
    }

    void ask_previews(int requests)
    {
        const qvl_oscmessage message{"/qvl/track/1", {std::string("preview")}};
        for (int n = 0; n < requests; ++n)
            track().on_osc(message, "");
    }

private:
    qvl_temp_resources resources_;
    std::unique_ptr<qvl_mediamanager> media_manager_;
    std::unique_ptr<qvl_effectsmanager> effects_;
    qvl_trackmanager* manager_ = nullptr;
    std::unique_ptr<qvl_osc> osc_;
    std::unique_ptr<qvl_solid_media> media_;
    qvl_ptr<qvl_clip> clip_;
};

wxString counted_lines(int lines)
{
    wxString text;
    for (int n = 0; n < lines; ++n)
        text << wxString::Format("row %05d on screen;", n);
    return text;
}

void long_text_against_filling(benchmark::State& state)
{
    qvl_make_gl_current();
    held_scene scene;
    qvl_cached_media* medium = the_media_manager->open_media("(qvl_text)bench", false, false);
    auto* text = dynamic_cast<qvl_cachedtext*>(medium);
    if (!text) {
        state.SkipWithError("no text medium");
        return;
    }
    const wxString long_text = counted_lines(long_text_lines);
    const wxString filling = counted_lines(filling_lines);
    qvl_bench_against(
        state, qvl_cpu_timed_ms, [&] { text->set_text(filling); }, [&] { text->set_text(long_text); },
        "filling_ms", "long_ms");
}

void previews_of_a_bundle_against_one(benchmark::State& state)
{
    qvl_make_gl_current();
    held_scene scene;
    scene.next_step();
    qvl_bench_against(
        state, qvl_cpu_timed_ms,
        [&] {
            scene.next_step();
            scene.ask_previews(1);
        },
        [&] {
            scene.next_step();
            scene.ask_previews(preview_requests);
        },
        "one_ms", "bundle_ms");
}

void new_effect_program_against_drawn(benchmark::State& state)
{
    qvl_make_gl_current();
    held_scene scene;
    const GLuint input = acquire_texture(clip_side, clip_side, texture_tag_kept, texture_kind_plain, GL_RGBA);
    const auto apply = [&](const wxString& effect) {
        scene.effects().apply(nullptr, input, effect, scene.clip(), clip_side, clip_side);
        qvl_framebufferobject::unbind();
    };
    int made = 0;
    wxString fresh;
    // Each round a pack of its own, so that its program is new.
    const auto new_pack = [&] {
        const std::string stem = "bench" + std::to_string(made++);
        scene.resources().write_user_data(
            "effects/" + stem + ".fxpack",
            effect_pack_bytes(stem, "uniform sampler2D qvl_tex_plus_0_qvl;\nvoid main(void)\n{\n    gl_FragColor = "
                                    "min(texture2D(qvl_tex_plus_0_qvl, gl_TexCoord[0].xy), vec4(" +
                                        std::to_string(made) + ".0));\n}\n"));
        scene.effects().load_all();
        scene.effects().ensure_loaded(stem);
        fresh = stem;
    };
    new_pack();
    const wxString drawn = fresh;
    apply(drawn);
    qvl_bench_against(
        state, qvl_cpu_timed_ms, [&] { apply(drawn); }, [&] { apply(fresh); }, "drawn_ms", "new_ms",
        [&] {
            new_pack();
            apply(drawn);
        });
}

void swf_days_against_a_frame(benchmark::State& state)
{
    const std::string movie = qvl_source_file("fuzz/corpus/swf_fuzz/plain.swf");
    std::shared_ptr<qvl_swfdefinition> definition =
        qvl_swfdefinition::parse(std::vector<unsigned char>(movie.begin(), movie.end()));
    if (!definition) {
        state.SkipWithError("the movie does not read");
        return;
    }
    qvl_swfinstance instance(definition);
    qvl_bench_against(
        state, qvl_cpu_timed_ms, [&] { instance.advance(one_frame_s); }, [&] { instance.advance(eight_days_s); },
        "frame_ms", "days_ms");
}

} // namespace

BENCHMARK(long_text_against_filling)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(previews_of_a_bundle_against_one)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(new_effect_program_against_drawn)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(swf_days_against_a_frame)->Unit(benchmark::kMillisecond)->UseManualTime();

BENCHMARK_MAIN();
