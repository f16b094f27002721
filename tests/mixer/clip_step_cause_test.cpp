// A frame step that drawing a clip held: the program's watch names the
// clip's file, not only "drawing the frame" (a picture of a costly size was
// known in the log only by the frame it held).
#include "core/qvl_globals.h"
#include "core/qvl_processor_time.h"
#include "core/qvl_step_watch.h"
#include "media/qvl_clip.h"
#include "tests/mixer/qvl_mixer_test.h"
#include "tests/support/qvl_recorded_log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int64_t held_past_bound_ns = qvl_step_watch::long_step_ns + 50'000'000;

// A medium whose frame takes the main thread past the bound of a step.
class slow_media : public qvl_solid_media {
public:
    slow_media() : qvl_solid_media(16, 16, {10, 20, 30, 255}) { file_name = "/shows/slow frames.png"; }
    void get_texture(GLuint& texture, qvl_clip* consumer, uint32_t frame) override
    {
        const int64_t until = qvl_thread_processor_ns() + held_past_bound_ns;
        while (qvl_thread_processor_ns() < until) {
        }
        qvl_solid_media::get_texture(texture, consumer, frame);
    }
};

class clip_step_cause_test : public qvl_mixer_test {};

} // namespace

TEST_F(clip_step_cause_test, a_frame_step_held_by_drawing_a_clip_names_the_clips_file)
{
    build_mixer();
    media.push_back(std::make_unique<slow_media>());
    qvl_clip* clip = new qvl_clip;
    clips.emplace_back(clip);
    clip->set_media(media.back().get());
    global_clock = 1000;
    qvl_recorded_log log;
    {
        const qvl_step_watch watched;
        clip->update_and_render();
    }
    const std::vector<std::string> texts = log.long_step_texts();
    ASSERT_EQ(texts.size(), 1u) << ::testing::PrintToString(texts);
    EXPECT_NE(texts[0].find("what took longest: drawing the clip of /shows/slow frames.png."), std::string::npos)
        << texts[0];
}
