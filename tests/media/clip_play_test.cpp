// A clip's play state: one step per frame between key-in and key-out in each
// play mode, the chunks the cache loader is asked to bring, and what the
// decoder threads of its medium read: sync times and the audio gain.
#include "tests/media/qvl_clip_test.h"

#include "core/qvl_globals.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "tests/media/qvl_test_medium.h"
#include "widgets/qvl_widgetregistry.h"

#include <atomic>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>

namespace {

// Time is moved by hand: next_frame advances the global frame counter and clock and updates the
// clip once, so a step has an exact length. Where movement is measured, ready_clip usually comes
// first, because a new clip stands still during its first renders. Results are read from the
// position, the sliders and get_sync_times, which clears the jump it reports. The chunk tests run
// no frames; they set up a clip and ask for its list.
constexpr int clip_frames = 100;
constexpr double ms_per_frame = 40;

class clip_play : public qvl_clip_test {
protected:
    // A clip on a 100-frame medium of 40 ms per frame, past its two
    // readiness renders.
    qvl_ptr<qvl_clip> ready_clip()
    {
        if (!medium)
            medium = add_medium(std::make_unique<qvl_test_medium>(8, 8, clip_frames), "noise/n0001.png");
        const qvl_ptr<qvl_clip> clip = make_clip();
        clip->set_media(medium);
        // No time passes in these renders, so the clip becomes ready without leaving its start.
        for (int i = 0; i < 3; ++i)
            next_frame(clip, 0);
        return clip;
    }

    // The frame counter moves on and the clock by the milliseconds; the clip
    // updates once.
    static void next_frame(const qvl_ptr<qvl_clip>& clip, int64_t milliseconds)
    {
        ++frame_counter;
        global_clock += milliseconds;
        global_clock_real = double(global_clock);
        clip->update_and_render();
    }

    static float value(const qvl_ptr<qvl_clip>& clip, const char* label)
    {
        return clip->find_child(label)->get_value();
    }

    // Whether the clip reports a jump, consuming it.
    static bool jumped(const qvl_ptr<qvl_clip>& clip)
    {
        double position = 0, restart = 0, frame = 0;
        clip->get_sync_times(position, restart, frame);
        // No jump is reported as -1. A jump reports the key-in time, which is 0 for a key-in of 0,
        // so 0 has to count.
        return restart >= 0;
    }

    qvl_test_medium* medium = nullptr;
};

// Mode and speed are slider values: modes lie a sixth apart, and the speed is 10 * slider - 5, so
// 0.6 plays forward at 1, 0.4 backward at 1 and 0.5 stands still. The end of a oneshot and the
// turn of a bounce also count as wrapped.
struct step_case {
    const char* name;
    float mode;
    float speed;
    float keyin;
    float keyout;
    float position;
    double step; // fraction of the medium
    double expected;
    bool wrapped;
    float speed_after;
};

} // namespace

TEST_F(clip_play, one_step_moves_the_position_by_mode_and_speed)
{
    const float loop = 1.0f / 6, oneshot = 2.0f / 6, bounce = 3.0f / 6;
    const double end_margin = 0.001 / clip_frames;
    // Loop carries the overshoot over: 0.38 + 0.05 = 0.43 is 0.03 past key-out and becomes 0.2 +
    // 0.03 = 0.23. Whole window lengths drop out: 0.25 + 0.52 = 0.77 is 0.47 past 0.3, and with a
    // window of 0.1 the remaining 0.07 gives 0.27. Bounce drops the overshoot, stops at the key
    // and mirrors the speed slider, 0.6 to 0.4.
    const step_case cases[] = {
        {"loop inside the window", loop, 0.6f, 0.2f, 0.4f, 0.3f, 0.05, 0.35, false, 0.6f},
        {"loop past key-out continues after key-in", loop, 0.6f, 0.2f, 0.4f, 0.38f, 0.05, 0.23, true, 0.6f},
        {"loop back past key-in continues before key-out", loop, 0.4f, 0.2f, 0.4f, 0.22f, -0.05, 0.37, true, 0.4f},
        {"a step back longer than the window stays inside it", loop, 0.0f, 0.2f, 0.3f, 0.25f, -0.5, 0.25, true, 0.0f},
        {"a step forward longer than the window stays inside it", loop, 1.0f, 0.2f, 0.3f, 0.25f, 0.52, 0.27, true, 1.0f},
        {"a window of no length holds the key-in", loop, 0.6f, 0.3f, 0.3f, 0.3f, 0.05, 0.3, true, 0.6f},
        {"oneshot stops before key-out", oneshot, 0.6f, 0.0f, 1.0f, 0.99f, 0.05, 1 - end_margin, true, 0.5f},
        {"oneshot backward stops at key-in", oneshot, 0.4f, 0.1f, 1.0f, 0.12f, -0.05, 0.1, true, 0.5f},
        {"oneshot inside the window plays on", oneshot, 0.6f, 0.0f, 1.0f, 0.5f, 0.05, 0.55, false, 0.6f},
        {"bounce turns at key-out", bounce, 0.6f, 0.2f, 0.4f, 0.38f, 0.05, 0.4, true, 0.4f},
        {"bounce turns at key-in", bounce, 0.4f, 0.2f, 0.4f, 0.21f, -0.05, 0.2, true, 0.6f},
        {"the upper stop holds the start", 1.0f, 0.6f, 0.2f, 0.4f, 0.3f, 0.05, 0.0, false, 0.6f},
    };
    for (const step_case& c : cases) {
        const qvl_ptr<qvl_clip> clip = ready_clip();
        clip->find_child("Mode")->set_value(c.mode);
        next_frame(clip, 0); // a new mode brings back the speed it remembered
        clip->find_child("Speed")->set_value(c.speed);
        clip->find_child("KeyIn")->set_value(c.keyin);
        clip->find_child("KeyOut")->set_value(c.keyout);
        clip->find_child("Position")->set_value(c.position);
        clip->seek_to_position();
        const double speed = 10.0 * c.speed - 5;
        // The medium lasts 4000 ms, so a step of 0.05 at speed 1 takes 200 ms, and -0.5 at speed
        // -5 takes 400 ms. Step and speed share their sign in each case, which keeps the clock
        // going forward; rounding removes the float error of the slider.
        next_frame(clip, std::llround(c.step * ms_per_frame * clip_frames / speed));
        EXPECT_NEAR(clip->get_position(), c.expected, 1e-5) << c.name;
        EXPECT_EQ(jumped(clip), c.wrapped) << c.name;
        EXPECT_FLOAT_EQ(value(clip, "Speed"), c.speed_after) << c.name;
    }
}

TEST_F(clip_play, a_finished_oneshot_keeps_the_speed_it_had_and_a_copy_restores_it)
{
    const qvl_ptr<qvl_clip> clip = ready_clip();
    clip->set_mode_by_name("oneshot");
    next_frame(clip, 0);
    clip->find_child("Speed")->set_value(0.7f);
    // At speed 2 this is five times the length of the medium, so one update is sure to reach the
    // end.
    next_frame(clip, 2000 * 5);
    EXPECT_FLOAT_EQ(value(clip, "Speed"), 0.5f);
    EXPECT_NEAR(clip->get_speed_at_stop(), 2.0, 1e-6);
    const qvl_ptr<qvl_clip> copy = make_clip();
    copy->copy_settings_from(*clip);
    // The source's slider stands at 0.5 by now; the copy gets the speed kept at the stop, 10 * 0.7
    // - 5 = 2.
    EXPECT_NEAR(copy->get_speed(), 2.0, 1e-6);
    EXPECT_EQ(copy->get_mode_name(), "oneshot");
}

TEST_F(clip_play, modes_are_chosen_by_slider_and_by_name)
{
    const qvl_ptr<qvl_clip> clip = ready_clip();
    const struct {
        float slider;
        const char* name;
        float snapped;
    } by_slider[] = {{0.2f, "loop", 1.0f / 6}, {0.75f, "random", 5.0f / 6}, {0.0f, "stop", 0}};
    // The update snaps the slider to the nearest sixth: 0.2 * 6 = 1.2 gives 1, and 0.75 * 6 = 4.5
    // goes up to 5.
    for (const auto& c : by_slider) {
        clip->find_child("Mode")->set_value(c.slider);
        next_frame(clip, 0);
        EXPECT_EQ(clip->get_mode_name(), c.name) << c.slider;
        EXPECT_FLOAT_EQ(value(clip, "Mode"), c.snapped) << c.slider;
    }
    const struct {
        const char* name;
        float mode;
    } by_name[] = {{"jitter", 4.0f / 6}, {"random", 5.0f / 6}, {"stop", 0}, {"bounce", 3.0f / 6}, {"Loop", 3.0f / 6}};
    // The order counts: "Loop" follows "bounce" and must leave its 3/6, since names are matched by
    // case and an unknown one changes nothing. Slider and label follow without an update.
    for (const auto& c : by_name) {
        clip->set_mode_by_name(c.name);
        EXPECT_FLOAT_EQ(value(clip, "Mode"), c.mode) << c.name;
        EXPECT_EQ(clip->find_child("Mode")->get_label(), "Mode:" + clip->get_mode_name()) << c.name;
    }
}

TEST_F(clip_play, stopping_remembers_the_speed_and_playing_again_restores_it)
{
    const qvl_ptr<qvl_clip> clip = ready_clip();
    clip->find_child("Speed")->set_value(0.8f);
    clip->pause(true);
    next_frame(clip, 0);
    EXPECT_FLOAT_EQ(value(clip, "Speed"), 0.5f);
    const float stopped_at = clip->get_position();
    next_frame(clip, 400);
    EXPECT_FLOAT_EQ(clip->get_position(), stopped_at);
    clip->pause(false);
    next_frame(clip, 0);
    EXPECT_EQ(clip->get_mode_name(), "loop");
    EXPECT_FLOAT_EQ(value(clip, "Speed"), 0.8f);
}

TEST_F(clip_play, random_and_jitter_stay_near_the_window)
{
    const qvl_ptr<qvl_clip> clip = ready_clip();
    clip->find_child("KeyIn")->set_value(0.2f);
    clip->find_child("KeyOut")->set_value(0.4f);
    clip->set_mode_by_name("random");
    for (int i = 0; i < 50; ++i) {
        next_frame(clip, 40);
        EXPECT_GE(clip->get_position(), 0.2f);
        EXPECT_LE(clip->get_position(), 0.4f);
    }
    clip->find_child("Speed")->set_value(0.5f);
    clip->set_mode_by_name("jitter");
    for (int i = 0; i < 50; ++i) {
        next_frame(clip, 40);
        // Half the window plus five frames, 0.3 give or take 0.15: jitter may leave the window a
        // little where random may not.
        EXPECT_NEAR(clip->get_position(), 0.3, 0.1 + 5.0 / clip_frames);
    }
}

TEST_F(clip_play, renders_before_the_clip_is_ready_do_not_move_it)
{
    medium = add_medium(std::make_unique<qvl_test_medium>(8, 8, clip_frames), "noise/n0001.png");
    const qvl_ptr<qvl_clip> clip = make_clip();
    clip->set_media(medium);
    // These 1200 ms are dropped, not caught up: the fourth render moves the clip by its own 400 ms
    // alone, which is 0.1.
    for (int i = 0; i < 3; ++i) {
        next_frame(clip, 400);
        EXPECT_FLOAT_EQ(clip->get_position(), 0) << "render " << i;
    }
    next_frame(clip, 400);
    EXPECT_NEAR(clip->get_position(), 0.1, 1e-6);
}

TEST_F(clip_play, key_in_above_key_out_is_pulled_down)
{
    const qvl_ptr<qvl_clip> clip = ready_clip();
    clip->find_child("KeyOut")->set_value(0.3f);
    clip->find_child("KeyIn")->set_value(0.6f);
    next_frame(clip, 0);
    EXPECT_FLOAT_EQ(value(clip, "KeyIn"), 0.3f);
    EXPECT_FLOAT_EQ(value(clip, "KeyOut"), 0.3f);
}

TEST_F(clip_play, the_loader_is_asked_for_the_chunks_of_the_next_seconds)
{
    auto long_medium = std::make_unique<qvl_test_medium>(8, 8, 500);
    qvl_test_medium* raw = add_medium(std::move(long_medium), "long/l0001.png");
    // Set before set_media, which is where the clip takes over the frame time.
    raw->ms_per_frame = 25;
    const qvl_ptr<qvl_clip> clip = make_clip();
    clip->set_media(raw);
    clip->find_child("Position")->set_value(0.96f);
    clip->seek_to_position();
    std::vector<int64_t> starts;
    EXPECT_TRUE(clip->list_needed_chunks(starts, 3));
    // Chunks start at multiples of 50 frames. 0.96 * 500 = 480 lies in the one from 450, and the
    // loop goes on at 0 and 50, so the list follows play order and is not sorted.
    EXPECT_EQ(starts, (std::vector<int64_t>{450, 0, 50}));

    clip->find_child("KeyIn")->set_value(0.5f);
    // The window is about half a frame long and the position, frame 350, lies past it: only the
    // chunk it stands in is asked for.
    clip->find_child("KeyOut")->set_value(0.5f * 500 / 499);
    clip->find_child("Position")->set_value(0.7f);
    clip->seek_to_position();
    starts.clear();
    EXPECT_TRUE(clip->list_needed_chunks(starts, 3));
    EXPECT_EQ(starts, (std::vector<int64_t>{350}));

    starts.clear();
    EXPECT_FALSE(make_clip()->list_needed_chunks(starts, 3));
    EXPECT_TRUE(starts.empty());
}

TEST_F(clip_play, a_frame_time_that_is_no_positive_number_lists_no_chunk)
{
    qvl_test_medium* timeless = add_medium(std::make_unique<qvl_test_medium>(8, 8, 500), "timeless/t0001.png");
    const qvl_ptr<qvl_clip> clip = make_clip();
    // NaN fails every ordered comparison and infinity is greater than 0, so a check for ms <= 0
    // alone would let both through.
    for (float ms : {0.0f, -40.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(ms);
        timeless->ms_per_frame = ms;
        clip->set_media(timeless); // publishes the frame time
        std::vector<int64_t> starts;
        EXPECT_FALSE(clip->list_needed_chunks(starts, 3));
        EXPECT_TRUE(starts.empty());
    }
}

TEST_F(clip_play, a_wrap_is_reported_once_with_the_key_in_time)
{
    const qvl_ptr<qvl_clip> clip = ready_clip();
    clip->find_child("KeyIn")->set_value(0.25f);
    clip->find_child("Position")->set_value(0.95f);
    clip->seek_to_position();
    next_frame(clip, 400); // 10 frames on: past the end, after the key-in
    double position = 0, restart = 0, frame = 0;
    clip->get_sync_times(position, restart, frame);
    // 0.95 plus 10 of 100 frames is 1.05; the 0.05 past the end is added to the key-in and gives
    // 0.30, or 1200 ms. The restart is the key-in itself, 1000 ms. Frames are counted over 99.999,
    // so the end position still falls into frame 99.
    EXPECT_DOUBLE_EQ(restart, clip_frames * 0.25 * ms_per_frame);
    EXPECT_NEAR(position, clip_frames * ms_per_frame * 0.30, 1e-3);
    EXPECT_NEAR(frame, 0.30 * (clip_frames - 0.001), 1e-3);
    clip->get_sync_times(position, restart, frame);
    EXPECT_EQ(restart, -1);

    const qvl_ptr<qvl_clip> empty = make_clip();
    // An empty clip leaves the caller's frame as it was, and the 7 shows that.
    frame = 7;
    empty->get_sync_times(position, restart, frame);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(restart, -1);
    EXPECT_EQ(frame, 7);
}

TEST_F(clip_play, a_clip_lets_go_of_a_medium_that_goes)
{
    const qvl_ptr<qvl_clip> clip = make_clip();
    clip->load_media(write_shots("gone"), false);
    ASSERT_NE(clip->get_media(), nullptr);
    manager.reset(); // the manager deletes every medium
    EXPECT_EQ(clip->get_media(), nullptr);
    next_frame(clip, 40);
    // The position starts at 1 so that the 0 is seen to be written by a clip without a medium.
    double position = 1, restart = 0, frame = 0;
    clip->get_sync_times(position, restart, frame);
    EXPECT_EQ(position, 0);
}
