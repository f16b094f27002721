// Preload clips fired onto layers: the four firing buttons, the chosen
// track and slot, the end of Once placements, the way back of a placed
// layer into its preload, and firing from OSC and the editor's delayed
// commands.
#include "tests/media/qvl_preload_test.h"

#include "core/qvl_globals.h"
#include "core/qvl_settings.h"
#include "io/qvl_addressresolver.h"
#include "media/qvl_cached_media.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_preloadbank.h"
#include "mixer/qvl_preloadclip.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "widgets/qvl_choice2.h"
#include "widgets/qvl_deletebutton.h"
#include "widgets/qvl_editabletextbutton.h"
#include "widgets/qvl_oscmessage.h"
#include "widgets/qvl_widgetregistry.h"

#include <wx/testing.h>

namespace {

// Fires preload clips and reads the result from the slots of the tracks. Most tests send mouse
// states straight to a named button of a place, while the OSC tests look up a widget by address
// and hand it a message. Whatever depends on time, such as fades, clip ends and delayed commands,
// moves on only through run_frames, so a test has to run the frames before it checks. SetUp builds
// the editor and writes one red picture that many of the tests load.
class preload_fire_test : public qvl_preload_test {
protected:
    void SetUp() override
    {
        qvl_preload_test::SetUp();
        build_editor();
        picture = write_picture("fire/red.png", {0, 0, 255, 255});
    }

    // A press or a release of a firing button of place index.
    void mouse_on(int index, const char* button, int state)
    {
        // Only the state is filled in: the event goes directly to the button, so neither a
        // position nor a drawn frame is needed.
        qvl_mouseevent event;
        event.state = state;
        preload(index).find_child(button)->on_mouse(event);
    }

    // A full click both places and removes a Trigger layer, so tests of that button call mouse_on
    // for the press and the release separately.
    void click(int index, const char* button)
    {
        mouse_on(index, button, qvl_mouse::press);
        mouse_on(index, button, qvl_mouse::release);
    }

    // Counts filled slots of one track; the index starts at 0, so 0 is the track the choice calls
    // "Track 1".
    int layers_on(int track_index) const
    {
        int count = 0;
        for (bool occupied : occupied_slots(track_index))
            count += occupied ? 1 : 0;
        return count;
    }

    wxString picture;
};

TEST_F(preload_fire_test, add_fills_the_active_track_from_its_lowest_free_slot_fading_in_above_slot_0)
{
    preload(0).load_media(picture, false);
    click(0, "Add");
    click(0, "Add");
    ASSERT_EQ(occupied_slots(0), (std::vector<bool>{true, true, false, false, false, false, false, false}));
    const qvl_ptr<qvl_layer> bottom = track(0).layer_at(0);
    const qvl_ptr<qvl_layer> second = track(0).layer_at(1);
    EXPECT_FLOAT_EQ(bottom->opacity(), 1) << "slot 0 comes in without fade";
    EXPECT_FLOAT_EQ(second->opacity(), 0);
    // 240 of 500 ms is 0.48 of the fade, and the tolerance leaves room for the length of a frame.
    // The next 300 ms bring the total to 540, past the end.
    run_frames(240);
    EXPECT_NEAR(second->opacity(), 0.5f, 0.1f);
    run_frames(300);
    EXPECT_FLOAT_EQ(second->opacity(), 1) << "faded in over 500 ms";
    // Both layers share the preload's medium but have clips of their own, and each remembers the
    // preload it came from.
    for (const qvl_ptr<qvl_layer>& layer : {bottom, second}) {
        ASSERT_TRUE(layer->get_clip());
        EXPECT_NE(layer->get_clip().get(), &preload(0)) << "a copy plays, not the preload itself";
        EXPECT_EQ(layer->get_clip()->get_media(), preload(0).get_media());
        EXPECT_EQ(layer->get_preloadclip().get(), &preload(0));
    }
}

TEST_F(preload_fire_test, trigger_places_while_held_and_flipflop_toggles)
{
    preload(0).load_media(picture, false);
    mouse_on(0, "Trigger", qvl_mouse::press);
    EXPECT_EQ(layers_on(0), 1);
    // This press comes without a release before it, as a held button or a repeated message could
    // send it.
    mouse_on(0, "Trigger", qvl_mouse::press);
    EXPECT_EQ(layers_on(0), 1) << "a second press while the layer exists places nothing";
    mouse_on(0, "Trigger", qvl_mouse::release);
    EXPECT_EQ(layers_on(0), 0);

    click(0, "Flipflop");
    EXPECT_EQ(layers_on(0), 1);
    click(0, "Flipflop");
    EXPECT_EQ(layers_on(0), 0);
    run_frames(80); // the track gives the detached layer back, the registry deletes it
    click(0, "Flipflop");
    EXPECT_EQ(layers_on(0), 1) << "the third release places again";
}

// Each Once placement leaves when its own clip ends, also when another Once
// of the same preload follows before that.
TEST_F(preload_fire_test, once_layers_leave_at_the_end_of_their_own_clip)
{
    preload(0).load_media(write_shots("once"), false);
    preload(0).set_mode_by_name("oneshot");
    // The times below rest on these two values: 10 frames of 40 ms make a clip of 400 ms.
    ASSERT_EQ(preload(0).get_media()->frame_count, 10u);
    ASSERT_FLOAT_EQ(preload(0).get_media()->ms_per_frame, 40);
    click(0, "Once");
    ASSERT_EQ(layers_on(0), 1);
    const qvl_ptr<qvl_layer> first = track(0).layer_at(0);
    run_frames(120);
    click(0, "Once");
    ASSERT_EQ(layers_on(0), 2);
    const qvl_ptr<qvl_layer> second = track(0).layer_at(1);
    // The first clip is now about 240 ms into its 400 and the second about 120, so both layers
    // must still be there.
    run_frames(120);
    EXPECT_EQ(occupied_slots(0)[0], true) << "the first clip has not ended yet";
    int64_t first_gone = -1;
    int64_t second_gone = -1;
    // Goes on in steps of 40 ms until the second layer has left, for at most 100 steps or 4
    // seconds. Each time is noted once, at the first step that finds the layer without a slot; -1
    // means it has not left yet.
    for (int frame = 0; frame < 100 && second_gone < 0; ++frame) {
        run_frames(40);
        if (first_gone < 0 && track(0).slot_of(first.get()) == qvl_track::no_slot)
            first_gone = global_clock;
        if (second_gone < 0 && track(0).slot_of(second.get()) == qvl_track::no_slot)
            second_gone = global_clock;
    }
    ASSERT_GT(first_gone, 0) << "the first layer left";
    ASSERT_GT(second_gone, 0) << "the second layer left";
    EXPECT_GT(second_gone, first_gone);
    EXPECT_EQ(layers_on(0), 0);
}

TEST_F(preload_fire_test, a_chosen_slot_replaces_its_layer_and_a_chosen_track_fires_while_the_active_one_is_full)
{
    preload(0).load_media(picture, false);
    preload(1).load_media(picture, false);
    // Fills every slot, so the next Add finds no free one.
    for (int i = 0; i < qvl_track::slot_count(); ++i)
        click(0, "Add");
    ASSERT_EQ(layers_on(0), 8);
    click(0, "Add");
    EXPECT_EQ(layers_on(0), 8) << "First Free on a full track places nothing";

    // Kept from before the firing, since a replaced slot still counts as filled and only the
    // identity of the layer shows the change.
    const qvl_ptr<qvl_layer> third = track(0).layer_at(2);
    // Entry 0 of the choice is First Free, so entry 3 is "Layer 3", which is slot index 2.
    preload(1).layer_choice().set_selection(3);
    ASSERT_EQ(preload(1).layer_choice().get_selection_text(), "Layer 3");
    click(1, "Add");
    EXPECT_EQ(layers_on(0), 8);
    EXPECT_NE(track(0).layer_at(2).get(), third.get()) << "the third slot's layer was replaced";
    EXPECT_EQ(track(0).layer_at(2)->get_preloadclip().get(), &preload(1));

    // Back to First Free, now with a fixed track: entry 0 stands for the active track, so entry 2
    // is "Track 2", index 1, and its lowest slot takes the layer.
    preload(1).layer_choice().set_selection(0);
    preload(1).track_choice().set_selection(2);
    ASSERT_EQ(preload(1).track_choice().get_selection_text(), "Track 2");
    click(1, "Add");
    EXPECT_EQ(occupied_slots(1), (std::vector<bool>{true, false, false, false, false, false, false, false}))
        << "Track 2 fires while track 1 is full";
    EXPECT_EQ(tracks->active_track_index(), 1);
}

TEST_F(preload_fire_test, without_a_medium_nothing_fires_and_delete_still_asks)
{
    for (const char* button : {"Add", "Once", "Trigger", "Flipflop"})
        click(0, button);
    EXPECT_EQ(layers_on(0), 0);
    qvl_mouseevent release;
    release.state = qvl_mouse::release;
    // The question must come up even for an empty place; wxExpectModal answers it with No.
    wxTEST_DIALOG(preload(0).clear_button().on_mouse(release), wxExpectModal<qvl_messagebox>(wxID_NO));
}

TEST_F(preload_fire_test, yes_at_clear_preload_empties_the_place_and_resets_its_choices)
{
    preload(0).load_media(picture, false);
    // All three values differ from those expected after the reset (0, 0 and 0.2), so the reset can
    // be seen.
    preload(0).track_choice().set_selection(1);
    preload(0).layer_choice().set_selection(4);
    preload(0).own_layer()->set_effective(qvl_layer::row_scale, 0.7f);
    qvl_mouseevent release;
    release.state = qvl_mouse::release;
    // No goes first, because Yes would leave nothing to keep.
    wxTEST_DIALOG(preload(0).clear_button().on_mouse(release), wxExpectModal<qvl_messagebox>(wxID_NO));
    EXPECT_TRUE(preload(0).get_media()) << "No keeps it";
    wxTEST_DIALOG(preload(0).clear_button().on_mouse(release), wxExpectModal<qvl_messagebox>(wxID_YES));
    EXPECT_FALSE(preload(0).get_media());
    EXPECT_EQ(preload(0).track_choice().get_selection(), 0);
    EXPECT_EQ(preload(0).layer_choice().get_selection(), 0);
    EXPECT_FLOAT_EQ(preload(0).own_layer()->effective(qvl_layer::row_scale), 0.2f);
}

// The placed layer copies the preload's layer; later moves of the layer
// and changes of its clip flow back, the opacity only when asked for.
TEST_F(preload_fire_test, placed_layers_copy_the_preload_layer_and_flow_back_into_it)
{
    preload(0).load_media(write_shots("flow"), false);
    preload(0).own_layer()->set_effective(qvl_layer::row_translation_x, 0.3f);
    preload(0).own_layer()->set_effective(qvl_layer::row_opacity, 0.9f);
    click(0, "Add");
    const qvl_ptr<qvl_layer> layer = track(0).layer_at(0);
    ASSERT_TRUE(layer);
    EXPECT_FLOAT_EQ(layer->effective(qvl_layer::row_translation_x), 0.3f);
    // The first layer lands in slot 0, which has no fade, so the copied opacity shows at once.
    EXPECT_FLOAT_EQ(layer->opacity(), 0.9f);

    // Each row holds three settings and the values the preload should have afterwards. The first
    // lets the layer and the clip flow back but holds the opacity at 0.9; the second lets the
    // opacity through as 0.25 and stops the clip; in the third the layer stays out altogether, so
    // its no_opacity of 0 changes nothing.
    const struct {
        int layer_affect;
        int no_opacity;
        int clip_affect;
        float preload_translation;
        float preload_opacity;
        float preload_keyin;
    } cases[] = {
        {1, 1, 1, 0.6f, 0.9f, 0.4f},
        {1, 0, 0, 0.6f, 0.25f, 0.0f},
        {0, 0, 1, 0.3f, 0.9f, 0.4f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.layer_affect << c.no_opacity << c.clip_affect);
        // The same placed layer serves all rows, so the preload is put back first; otherwise the
        // 0.6 from the second row would still be there in the third.
        preload(0).own_layer()->set_effective(qvl_layer::row_translation_x, 0.3f);
        preload(0).own_layer()->set_effective(qvl_layer::row_opacity, 0.9f);
        preload(0).get_control(qvl_clip::link_keyin)->set_value(0);
        settings->set_int("/windows/misc/", "layer_affect_preload", c.layer_affect);
        settings->set_int("/windows/misc/", "layer_affect_preload_no_opacity", c.no_opacity);
        settings->set_int("/windows/misc/", "clip_affect_preload", c.clip_affect);
        layer->get_clip()->get_control(qvl_clip::link_keyin)->set_value(0.4f);
        layer->set_effective(qvl_layer::row_opacity, 0.25f);
        layer->set_effective(qvl_layer::row_translation_x, 0.6f);
        // No frame runs between this call and the checks, so the flow back has to be complete when
        // it returns.
        layer->update_handles(true, true);
        EXPECT_FLOAT_EQ(preload(0).own_layer()->effective(qvl_layer::row_translation_x), c.preload_translation);
        EXPECT_FLOAT_EQ(preload(0).own_layer()->opacity(), c.preload_opacity);
        EXPECT_FLOAT_EQ(preload(0).get_control(qvl_clip::link_keyin)->get_value(), c.preload_keyin);
    }
}

// "/qvl/preload/2/Trigger" is the button's registry name; the resolver
// reaches the same button in any case.
TEST_F(preload_fire_test, osc_on_the_trigger_address_places_and_removes)
{
    // Addresses count places from 1, so place 2 is index 1 here.
    preload(1).load_media(picture, false);
    qvl_use<qvl_addressresolver> resolver;
    const qvl_ptr<qvl_widget> trigger = resolver->resolve("/qvl/preload/2/trigger");
    ASSERT_TRUE(trigger);
    EXPECT_EQ(trigger, qvl_widgetregistry::instance()->find_by_name("/qvl/preload/2/Trigger"));
    // A value of 1 acts as the press of the button and 0 as its release, as in the held Trigger
    // test.
    EXPECT_TRUE(trigger->on_osc({"/qvl/preload/2/trigger", {1.0f}}, wxString()));
    EXPECT_EQ(layers_on(0), 1);
    EXPECT_TRUE(trigger->on_osc({"/qvl/preload/2/trigger", {0.0f}}, wxString()));
    EXPECT_EQ(layers_on(0), 0);
}

TEST_F(preload_fire_test, the_editors_delayed_add_fires_the_place_half_a_second_later)
{
    preload(1).load_media(picture, false);
    qvl_use<qvl_addressresolver> resolver;
    const qvl_ptr<qvl_widget> add = resolver->resolve("/qvl/preload/add");
    ASSERT_TRUE(add);
    // The argument is the place number, again counted from 1. The message is accepted at once, but
    // the layer comes only after the delay: nothing at 440 ms, one layer at 560.
    EXPECT_TRUE(add->on_osc({"/qvl/preload/add", {2}}, wxString()));
    run_frames(440);
    EXPECT_EQ(layers_on(0), 0) << "still waiting";
    run_frames(120);
    EXPECT_EQ(layers_on(0), 1);
    EXPECT_EQ(track(0).layer_at(0)->get_preloadclip().get(), &preload(1));

    // Emptied so that the count at the end covers the swap command alone: it must log one line and
    // leave the track as it was.
    log.lines.clear();
    const qvl_ptr<qvl_widget> swap = resolver->resolve("/qvl/preload/swap");
    ASSERT_TRUE(swap);
    EXPECT_TRUE(swap->on_osc({"/qvl/preload/swap", {2}}, wxString()));
    run_frames(600);
    EXPECT_EQ(layers_on(0), 1) << "a preload has no swap button";
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST_F(preload_fire_test, renaming_keeps_or_drops_the_comment_and_the_title_falls_back_to_the_file_name)
{
    preload(0).load_media(picture, false);
    const wxString name = preload(0).get_media()->get_display_name();
    wxString title;
    ASSERT_TRUE(preload(0).get_title(title));
    EXPECT_EQ(title, "red.png");
    // A null pointer in a row means that the medium's own name is expected. The empty text follows
    // a real comment on purpose, so a comment that was merely left alone would be noticed.
    const struct {
        const char* typed;
        const char* comment;
        const char* field;
    } cases[] = {
        {"Bühne", "Bühne", "Bühne"},
        {"", nullptr, nullptr}, // the medium's name comes back and becomes the comment
        {"Stage", "Stage", "Stage"},
    };
    for (const auto& c : cases) {
        const wxString typed = wxString::FromUTF8(c.typed);
        preload(0).name_field().set_text(typed);
        preload(0).on_linked_value({qvl_preloadclip::link_name_field, 0, qvl_link_caption_changed});
        const wxString expected = c.comment ? wxString::FromUTF8(c.comment) : name;
        EXPECT_EQ(preload(0).get_comment(), expected) << c.typed;
        EXPECT_EQ(preload(0).name_field().get_text(), c.field ? wxString::FromUTF8(c.field) : name);
    }
    // Typing the medium's name clears the comment, whereas the empty text above stored that name
    // as the comment. "Stage" is still set here, so the clearing is visible.
    preload(0).name_field().set_text(name);
    preload(0).on_linked_value({qvl_preloadclip::link_name_field, 0, qvl_link_caption_changed});
    EXPECT_TRUE(preload(0).get_comment().empty()) << "the medium's own name clears the comment";
    EXPECT_FALSE(preload(2).get_title(title)) << "no medium, no comment";
}

} // namespace
