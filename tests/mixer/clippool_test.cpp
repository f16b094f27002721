// The editor's clip pool: clips made ahead of need, handed out, given back and
// deleted at the next draw, and the places of their panels.
#include "tests/mixer/qvl_mixer_test.h"

#include "core/qvl_globals.h"
#include "media/qvl_clip.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "widgets/qvl_hitlist.h"
#include "widgets/qvl_mouseevent.h"
#include "widgets/qvl_widgetframe.h"
#include "widgets/qvl_widgetregistry.h"

#include <cstring>

namespace {

// Each test gets the mixer's usual set-up plus one editor in front with a known box, so expected
// places can be written as numbers. Tests drive frames by hand: they set frame_counter, call
// update_clip_pool for the editor's part of a frame and next_frame for the registry's part.
class clippool_test : public qvl_mixer_test {
protected:
    void SetUp() override
    {
        qvl_mixer_test::SetUp();
        build_mixer();
        editor = new qvl_editor;
        bring_to_front(editor);
        editor->set_bbox(0, 0.5f, 8.5f, 9);
    }

    // The registry's next frame pass deletes what was handed back to it.
    void next_frame() { qvl_widgetregistry::instance()->delete_queued(); }

    qvl_editor* editor = nullptr;
};

// True only when the call throws a C string reading exactly "Null pointer". A call that returns
// normally or throws another text gives false, and an exception of another type passes through and
// fails the test.
bool throws_null_pointer(const std::function<void()>& call)
{
    try {
        call();
    } catch (const char* text) {
        return std::strcmp(text, "Null pointer") == 0;
    }
    return false;
}

TEST_F(clippool_test, the_pool_grows_one_clip_every_25th_frame_while_no_widget_is_held)
{
    set_setting("/performance/clips/", "clip_pool_size", 3);
    std::vector<size_t> sizes;
    // The global frame_counter is itself the loop variable because the refill depends on it. Frame
    // n is stored at index n - 1, so frame 25 is sizes[24]. Frame 100 is a 25th frame too, but the
    // pool already holds its three clips and stays at that size.
    for (frame_counter = 1; frame_counter <= 100; ++frame_counter) {
        editor->update_clip_pool();
        sizes.push_back(editor->pooled_clip_count());
    }
    EXPECT_EQ(sizes[23], 0u);
    EXPECT_EQ(sizes[24], 1u) << "frame 25";
    EXPECT_EQ(sizes[48], 1u);
    EXPECT_EQ(sizes[49], 2u) << "frame 50";
    EXPECT_EQ(sizes[74], 3u) << "frame 75";
    EXPECT_EQ(sizes[99], 3u) << "full";

    // A widget held by the mouse stops the refill.
    const qvl_ptr<qvl_clip> taken = editor->create_clip_for_media(nullptr);
    EXPECT_EQ(editor->pooled_clip_count(), 2u) << "taken from the pool";
    // The clip's id is entered in the hit list by hand, as nothing is drawn here. Mouse rows count
    // from the opposite edge to the hit list's, so a press at canvas_height - 5 falls at height 5,
    // inside the 10 by 10 rectangle.
    hit_list().add({{0, 0, 10, 10}, 0.5f, static_cast<int32_t>(taken->get_id())});
    dispatch_mouse_event(0, qvl_mouse::press, 5, static_cast<int>(canvas_height) - 5);
    ASSERT_TRUE(qvl_widgetregistry::instance()->captured());
    // The range covers four refill frames (125, 150, 175 and 200), and none of them may add a clip
    // while the mouse holds the widget.
    for (frame_counter = 125; frame_counter <= 200; ++frame_counter)
        editor->update_clip_pool();
    EXPECT_EQ(editor->pooled_clip_count(), 2u);
    dispatch_mouse_event(0, qvl_mouse::release, 5, static_cast<int>(canvas_height) - 5);
    ASSERT_FALSE(qvl_widgetregistry::instance()->captured());
    // 225 is the next multiple of 25, so a single update is enough to show that the refill resumes
    // after the release.
    frame_counter = 225;
    editor->update_clip_pool();
    EXPECT_EQ(editor->pooled_clip_count(), 3u);
}

TEST_F(clippool_test, pooled_clips_are_handed_out_last_first_and_new_ones_made_when_it_is_empty)
{
    set_setting("/performance/clips/", "clip_pool_size", 2);
    for (frame_counter = 25; frame_counter <= 50; frame_counter += 25)
        editor->update_clip_pool();
    ASSERT_EQ(editor->pooled_clip_count(), 2u);
    const qvl_ptr<qvl_clip> source = solid_clip({255, 0, 0, 255});
    // Counted after the source clip was made, so that any later rise comes from the editor making
    // a clip and not from the test's own set-up.
    const size_t widgets = qvl_widgetregistry::instance()->widget_count();

    const qvl_ptr<qvl_clip> a = editor->create_clip_for_media(nullptr);
    const qvl_ptr<qvl_clip> b = editor->create_clip_copy(source);
    EXPECT_EQ(qvl_widgetregistry::instance()->widget_count(), widgets) << "no clip made";
    const qvl_ptr<qvl_clip> c = editor->create_clip_copy(source);
    EXPECT_GT(qvl_widgetregistry::instance()->widget_count(), widgets) << "pool empty: a new clip";
    EXPECT_EQ(b->get_media(), source->get_media());
    EXPECT_EQ(std::make_pair(a->translation_x, a->translation_y), std::make_pair(0.2f, 2.0f));
    EXPECT_EQ(std::make_pair(b->translation_x, b->translation_y), std::make_pair(0.7f, 1.5f));
    EXPECT_EQ(editor->clips_in_use(), (std::vector<qvl_ptr<qvl_clip>>{a, b, c}));

    // An empty source takes no clip from the pool.
    frame_counter = 75;
    editor->update_clip_pool();
    ASSERT_EQ(editor->pooled_clip_count(), 1u);
    // The null check has to come before a clip is taken, otherwise the failed copy would cost the
    // pool a clip or leave an extra one in use.
    EXPECT_TRUE(throws_null_pointer([&] { editor->create_clip_copy(qvl_ptr<qvl_clip>()); }));
    EXPECT_EQ(editor->pooled_clip_count(), 1u);
    EXPECT_EQ(editor->clips_in_use().size(), 3u);

    // Touching moves a clip to the end, drawn nearest.
    editor->touch_clip(a);
    EXPECT_EQ(editor->clips_in_use(), (std::vector<qvl_ptr<qvl_clip>>{b, c, a}));
    // Touching the clip that is already last changes nothing, and a clip the editor does not have
    // in use is not added by touching it.
    editor->touch_clip(a);
    editor->touch_clip(source); // not in use
    EXPECT_EQ(editor->clips_in_use(), (std::vector<qvl_ptr<qvl_clip>>{b, c, a}));
}

TEST_F(clippool_test, a_clip_given_back_lives_until_the_next_draw_and_only_once)
{
    const qvl_ptr<qvl_clip> a = editor->create_clip_for_media(nullptr);
    const qvl_ptr<qvl_clip> b = editor->create_clip_for_media(nullptr);
    EXPECT_TRUE(editor->release_clip(a));
    EXPECT_TRUE(editor->release_clip(b));
    EXPECT_FALSE(editor->release_clip(a)) << "given back twice";
    EXPECT_TRUE(editor->clips_in_use().empty());
    // Releasing only takes the clip out of use. The registry deletes what is queued with it, and
    // the clip gets there in update_clip_pool, so a registry pass before that leaves both alive.
    // The pointers turn false once their clips are deleted, which is what the checks below rely
    // on.
    next_frame();
    EXPECT_TRUE(a && b) << "alive until the editor draws";

    editor->update_clip_pool();
    next_frame();
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);

    // A preload clip stays where it is.
    const qvl_ptr<qvl_clip> preload = editor->preload_clip(0);
    ASSERT_TRUE(preload);
    // Release reports success for a preload clip as well, yet the same update and registry pass
    // that deleted the others leaves it alive.
    EXPECT_TRUE(editor->release_clip(preload));
    editor->update_clip_pool();
    next_frame();
    EXPECT_TRUE(preload);
    EXPECT_TRUE(throws_null_pointer([&] { editor->release_clip(qvl_ptr<qvl_clip>()); }));
}

TEST_F(clippool_test, free_clips_cascade_over_fifteen_places_and_layer_clips_stand_in_their_column)
{
    const qvl_floatrect box = editor->get_box();
    const struct {
        int n;
        double x;
        double y;
    } places[] = {
        {0, box.x1 + 1, box.y2 - 3},
        {1, box.x1 + 2.3, box.y2 - 3},
        {5, box.x1 + 1.75, box.y2 - 3.6}, // odd rows shifted right
        {10, box.x1 + 1, box.y2 - 4.2},
        {14, box.x1 + 1 + 5.2, box.y2 - 4.2},
        {15, box.x1 + 1, box.y2 - 3}, // the 16th: the first place again
    };
    int n = 0;
    for (const auto& p : places) {
        double x = 0;
        double y = 0;
        // Each call without a layer moves on to the next place, so n runs on across the cases and
        // x and y keep the last answer. Going from case 1 to case 5 takes four calls. The table
        // must therefore stay in ascending order of n.
        for (; n <= p.n; ++n)
            editor->clip_position(qvl_ptr<qvl_layer>(), qvl_ptr<qvl_track>(), x, y);
        EXPECT_NEAR(x, p.x, 1e-5) << p.n;
        EXPECT_NEAR(y, p.y, 1e-5) << p.n;
    }

    manager->set_bbox(8.5f, 4, 15, 6.5f);
    qvl_track& second = track(1);
    second.set_bbox(0, 0, 1, 0.5f);
    const double width = box.x2 - box.x1;
    for (int slot : {3, 4}) {
        // The layer carries no clip, so its place can only come from its slot and track. For slot
        // 3 that is x = 0.85 + 2.55 = 3.4 and y = 5.45, for slot 4 x = 4.25 and y = 5.35.
        const qvl_ptr<qvl_layer> layer = second.add_layer(qvl_ptr<qvl_clip>(), slot);
        ASSERT_TRUE(layer);
        double x = 0;
        double y = 0;
        editor->clip_position(layer, manager->tracks()[1], x, y);
        EXPECT_NEAR(x, box.x1 + 0.1 * width + slot * 0.1 * width, 1e-5) << slot;
        EXPECT_NEAR(y, 4 + 1.25 + 0.5 * (slot == 3 ? 0.4 : 0.2), 1e-5) << slot;
    }
}

} // namespace

TEST_F(clippool_test, new_clips_stand_beside_each_other_inside_the_editor_and_take_a_place_given_back)
{
    std::vector<qvl_ptr<qvl_clip>> clips;
    for (int i = 0; i < 5; ++i)
        clips.push_back(editor->create_clip_for_media(nullptr));
    const qvl_floatrect box = editor->get_box();
    for (size_t i = 0; i < clips.size(); ++i) {
        const qvl_clip& clip = *clips[i];
        SCOPED_TRACE(testing::Message() << "clip " << i);
        EXPECT_GE(clip.translation_x, box.x1);
        EXPECT_LE(clip.translation_x + clip.get_width(), box.x2);
        EXPECT_GE(clip.translation_y, box.y1);
        EXPECT_LE(clip.translation_y + clip.get_height(), box.y2);
        // Each pair is compared once. Panels may overlap, but must differ by 0.5 or more in at
        // least one direction, as (0.2, 2.0) and (0.7, 1.5) do.
        for (size_t j = 0; j < i; ++j) {
            // Each shows at least a strip along the left or the bottom edge.
            EXPECT_GE(std::max(std::abs(clip.translation_x - clips[j]->translation_x),
                               std::abs(clip.translation_y - clips[j]->translation_y)),
                      0.5f)
                << "beside clip " << j;
        }
    }
    EXPECT_EQ(std::make_pair(clips[0]->translation_x, clips[0]->translation_y), std::make_pair(0.2f, 2.0f));

    // Copied before the release, as the clip may be gone when the place is compared. The place is
    // free as soon as the clip is out of use, even though no update_clip_pool has run to delete
    // it.
    const std::pair<float, float> freed{clips[2]->translation_x, clips[2]->translation_y};
    editor->release_clip(clips[2]);
    next_frame();
    const qvl_ptr<qvl_clip> next = editor->create_clip_for_media(nullptr);
    EXPECT_EQ(std::make_pair(next->translation_x, next->translation_y), freed);

    const qvl_ptr<qvl_clip> source = editor->create_clip_for_media(nullptr);
    // Copies start looking at (0.7, 1.5), not at the first place for new clips. The first copy
    // finds it free and stands there, so the second has to go elsewhere.
    const qvl_ptr<qvl_clip> first_copy = editor->create_clip_copy(source);
    const qvl_ptr<qvl_clip> second_copy = editor->create_clip_copy(source);
    EXPECT_EQ(std::make_pair(first_copy->translation_x, first_copy->translation_y), std::make_pair(0.7f, 1.5f));
    EXPECT_NE(std::make_pair(second_copy->translation_x, second_copy->translation_y),
              std::make_pair(0.7f, 1.5f));
}
