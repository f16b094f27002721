// A clip on a numbered picture sequence, read back from its output texture
// as it plays on the fixed-frame clock through the pass-through effect.
#include "tests/media/qvl_clip_test.h"
#include "tests/support/qvl_test_files.h"

#include "core/qvl_fixed_frame_clock.h"
#include "core/qvl_globals.h"
#include "media/qvl_cached_media.h"
#include "media/qvl_effectsmanager.h"


namespace {

constexpr int render_side = 8;

class clip_render : public qvl_clip_test {
protected:
    clip_render()
    {
        resources.write("effects/0-No-Effect.fxpack", shipped_resource("effects/0-No-Effect.fxpack"));
        effects = std::make_unique<qvl_effectsmanager>();
        clip = make_clip();
        clip->load_media(write_shots("shots"), false);
    }

    // Resetting here destroys the effects manager before the clip; left to member order, the clip,
    // declared later, would go first.
    ~clip_render() override { effects.reset(); }

    // One frame of 40 ms; the colour the clip then shows.
    std::vector<unsigned char> next_frame()
    {
        // The rate of 25 frames a second gives the step of 1000 / 25 = 40 ms. Clock and frame
        // counter move on before the clip renders, so each call is a new frame to it.
        global_clock = clock.advance(global_clock, 25);
        ++frame_counter;
        clip->update_and_render();
        return texture_bgra(clip->output_texture(), render_side, render_side);
    }

    bool restarted()
    {
        double position = 0, restart = 0, frame = 0;
        clip->get_sync_times(position, restart, frame);
        // Reading the times uses up the restart: after the wrap a second call in a row is expected
        // to say false, so ask once per frame.
        return restart == 0;
    }

    std::unique_ptr<qvl_effectsmanager> effects;
    qvl_fixed_frame_clock clock;
    qvl_ptr<qvl_clip> clip;
};

} // namespace

TEST_F(clip_render, a_loop_shows_picture_k_at_step_k_and_wraps_to_the_first)
{
    ASSERT_NE(clip->get_media(), nullptr);
    EXPECT_EQ(clip->get_media()->get_kind(), media_kind_picture_folder);
    for (int readiness = 0; readiness < 3; ++readiness)
        EXPECT_EQ(next_frame(), solid(colour(1), render_side, render_side)) << "readiness render " << readiness;
    // Step 9 shows picture 9 and the next render is picture 1 again, so the loop never shows
    // colour(10), on which the oneshot test ends.
    for (int k = 1; k <= 9; ++k) {
        EXPECT_EQ(next_frame(), solid(colour(k), render_side, render_side)) << "step " << k;
        EXPECT_FALSE(restarted()) << "step " << k;
    }
    EXPECT_EQ(next_frame(), solid(colour(1), render_side, render_side)) << "after the wrap";
    EXPECT_TRUE(restarted());
    EXPECT_FALSE(restarted());
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(clip_render, speed_below_the_middle_plays_backward)
{
    // Of ten pictures, 0.55 is 5.5, inside the sixth; single steps back then give 4.5 down to 0.5,
    // pictures 5 to 1.
    clip->find_child("Position")->set_value(0.55f);
    clip->seek_to_position();
    clip->find_child("Speed")->set_value(0.4f);
    for (int readiness = 0; readiness < 3; ++readiness)
        next_frame();
    for (int k = 5; k >= 1; --k)
        EXPECT_EQ(next_frame(), solid(colour(k), render_side, render_side)) << "step back to picture " << k;
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(clip_render, a_oneshot_stops_on_its_last_picture)
{
    clip->set_mode_by_name("oneshot");
    for (int i = 0; i < 16; ++i)
        next_frame();
    EXPECT_EQ(next_frame(), solid(colour(10), render_side, render_side));
    // The position stops at 0.9999, a thousandth of a picture before the end, because 1 itself
    // would lie past the tenth picture.
    EXPECT_NEAR(clip->get_position(), 1 - 0.001 / 10, 1e-6);
    EXPECT_FLOAT_EQ(clip->find_child("Speed")->get_value(), 0.5f);
}
