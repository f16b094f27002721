// A preload clip dragged with the mouse in the bank's grid: onto another
// place it copies itself there (with Shift held only the clip's settings),
// onto the layer manager it fires as Trigger does; a click opens the place.
#include "tests/media/qvl_preload_test.h"

#include "app/qvl_neighbour_services.h"
#include "core/qvl_globals.h"
#include "media/qvl_mousesensitive_texture_button.h"
#include "mixer/qvl_animatedpreloadplace.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_layermanager.h"
#include "mixer/qvl_preloadbank.h"
#include "mixer/qvl_preloadbutton.h"
#include "mixer/qvl_preloadclip.h"
#include "mixer/qvl_preloadspacebase.h"
#include "mixer/qvl_track.h"
#include "tests/support/qvl_gui_space.h"
#include "tests/support/qvl_test_gui.h"
#include "video/qvl_linksunten.h"
#include "widgets/qvl_choice2.h"
#include "widgets/qvl_widgetregistry.h"

#include <wx/utils.h>

namespace {

// Drives the preload bank with simulated mouse input and checks where a dragged clip ends up: in
// another place, on a track, or gone. SetUp puts a layer manager and an editor on a GUI space and
// draws a frame; the drag tests then load pictures, draw again and aim at the centres of widgets.
// The last test needs no mouse: it draws an animated place directly and follows the height of its
// button frame by frame.
class preload_drag_test : public qvl_preload_test {
protected:
    void SetUp() override
    {
        qvl_preload_test::SetUp();
        layers = new qvl_layermanager;
        bring_to_front(layers);
        build_editor();
        space = std::make_unique<qvl_gui_space>(pixels_wide, pixels_high);
        lay_out_top_level_widgets(12, 1.5f);
        editor->show_tab(0);
        draw_frame();
    }

    // Counts the filled slots of the first track only; a layer on another track would not show up
    // here.
    int layers_count() const
    {
        int count = 0;
        for (bool occupied : occupied_slots(0))
            count += occupied ? 1 : 0;
        return count;
    }

    static constexpr int pixels_wide = 680;
    static constexpr int pixels_high = 480;
    qvl_layermanager* layers = nullptr;
};

TEST_F(preload_drag_test, a_pointer_drop_on_another_place_copies_the_preload_and_with_shift_its_clip_alone)
{
    preload(0).load_media(write_picture("drag/source.png", colour(1)), false);
    // The translation and both choices differ from what an untouched place holds (0.5, 0 and 0, as
    // the third place shows below), so finding them in the target proves a copy.
    preload(0).get_control(qvl_clip::link_keyin)->set_value(0.25f);
    preload(0).own_layer()->set_effective(qvl_layer::row_translation_x, 0.3f);
    preload(0).track_choice().set_selection(1);
    preload(0).layer_choice().set_selection(4);
    // The target already has a medium of its own, so the drop has to replace it and not just fill
    // a gap.
    preload(1).load_media(write_picture("drag/target.png", colour(2)), false);
    draw_frame();
    drag(centre(preload(0)), centre(preload(1)));
    EXPECT_EQ(preload(1).get_media(), preload(0).get_media());
    EXPECT_FLOAT_EQ(preload(1).get_control(qvl_clip::link_keyin)->get_value(), 0.25f);
    EXPECT_FLOAT_EQ(preload(1).own_layer()->effective(qvl_layer::row_translation_x), 0.3f);
    EXPECT_EQ(preload(1).track_choice().get_selection(), 1);
    EXPECT_EQ(preload(1).layer_choice().get_selection(), 4);
    EXPECT_FALSE(bank().place(0).is_opened()) << "a drop is no click";

    qvl_hold_shift(true);
    // Without the key visible to wxGetKeyState the next drag would be a plain one, and the checks
    // below would fail for the wrong reason.
    ASSERT_TRUE(wxGetKeyState(WXK_SHIFT));
    drag(centre(preload(0)), centre(bank().place(2).button()));
    qvl_hold_shift(false);
    EXPECT_EQ(preload(2).get_media(), preload(0).get_media()) << "the empty place's button leads to its clip";
    EXPECT_FLOAT_EQ(preload(2).get_control(qvl_clip::link_keyin)->get_value(), 0.25f);
    EXPECT_FLOAT_EQ(preload(2).own_layer()->effective(qvl_layer::row_translation_x), 0.5f) << "its own layer stays";
    EXPECT_EQ(preload(2).track_choice().get_selection(), 0);
    EXPECT_EQ(preload(2).layer_choice().get_selection(), 0);
}

TEST_F(preload_drag_test, a_pointer_drop_on_the_layer_manager_fires_as_trigger_and_a_click_opens_the_place)
{
    preload(0).load_media(write_picture("drag/fire.png", colour(3)), false);
    draw_frame();
    drag(centre(preload(0)), centre(*layers));
    ASSERT_TRUE(preload(0).trigger_layer());
    // The track was empty before the drop, so the fired layer must sit in the lowest slot, index
    // 0.
    EXPECT_EQ(track(0).slot_of(preload(0).trigger_layer().get()), 0);

    // Press and release at the same point make a click; a drag moves in between.
    const std::array<int, 2> at = centre(preload(0));
    qvl_widgetregistry::instance()->dispatch_mouse(0, qvl_mouse::press, at[0], at[1]);
    qvl_widgetregistry::instance()->dispatch_mouse(0, qvl_mouse::release, at[0], at[1]);
    EXPECT_TRUE(bank().place(0).is_opened());
    EXPECT_TRUE(preload(0).is_previewing());
    draw_frame();
    EXPECT_TRUE(bank().shows_enlarged_place());
}

TEST_F(preload_drag_test, a_pointer_drop_on_the_beat_panel_empties_the_preload)
{
    auto* beat_panel = new qvl_linksunten;
    bring_to_front(beat_panel);
    beat_panel->set_bbox(0, 0, 8.5f, 1.5f);
    preload(0).load_media(write_picture("drag/gone.png", colour(4)), false);
    draw_frame();
    // The emptied place and the empty track together tell this target apart from the layer
    // manager, which would fire the clip and keep it.
    drag(centre(preload(0)), centre(*beat_panel));
    EXPECT_FALSE(preload(0).get_media());
    EXPECT_EQ(layers_count(), 0) << "nothing fired";
}

// The animated place slides its button open and shut under its picture
// button, one step of 0.12 a frame.
TEST_F(preload_drag_test, the_animated_place_slides_its_button_shut_and_open_again)
{
    qvl_animatedpreloadplace* place = new qvl_animatedpreloadplace(99);
    place->button().set_bbox(0, 0, 4, 4);
    EXPECT_TRUE(place->is_animated());
    EXPECT_FLOAT_EQ(place->get_gap_x(), 0);
    EXPECT_FLOAT_EQ(place->slide().position, 1);
    std::vector<float> heights;
    // Draw n shows the position after n - 1 steps: 1, 0.88, 0.76 and so on down to 0.04 at the
    // ninth draw. The ninth step would pass zero and stops there, so the tenth draw is the first
    // with height 0; fewer frames would miss it.
    for (int frame = 0; frame < 10; ++frame) {
        place->draw();
        heights.push_back(place->button().get_height());
    }
    EXPECT_FLOAT_EQ(heights[0], 4) << "a step draws the box of the position before it";
    EXPECT_NEAR(heights[1], 4 * 0.88f, 1e-4f);
    EXPECT_FLOAT_EQ(heights.back(), 0) << "shut after 1 / 0.12 steps";
    EXPECT_FLOAT_EQ(place->slide().direction, 0);
    EXPECT_FLOAT_EQ(place->get_cell_height(), place->picture_button().get_height());
    // The release is handed to the place as its picture button would report it, which turns the
    // slide round.
    place->on_linked_value({qvl_animatedpreloadplace::link_picture, 0, qvl_mouse::release});
    EXPECT_FLOAT_EQ(place->slide().direction, 1);
    // Ten draws again, for the same reason: nine steps of 0.12 reach 1, and the tenth draw shows
    // it.
    for (int frame = 0; frame < 10; ++frame)
        place->draw();
    EXPECT_FLOAT_EQ(place->button().get_height(), 4) << "open again";
    qvl_widgetregistry::instance()->queue_delete(qvl_ptr<qvl_widget>(place));
}

} // namespace
