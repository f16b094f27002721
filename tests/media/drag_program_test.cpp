// Drags in the whole program with the real X pointer, as the operator makes
// them: a clip of the live editor dropped on a layer, or on an empty slot of
// the layer column (its ghost following the pointer there), plays on a new
// layer, and a preload clip dropped on another place of the bank copies itself
// there.
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "media/qvl_clip.h"
#include "media/qvl_mediamanager.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_layermanager.h"
#include "mixer/qvl_preloadbank.h"
#include "mixer/qvl_preloadclip.h"
#include "mixer/qvl_preloadspacebase.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_effect_packs.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_real_pointer.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_gui.h"
#include "widgets/qvl_layerpreviewbutton.h"
#include "widgets/qvl_widgetregistry.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Runs the script in the program, its main window and output window beside
// each other, with two pictures: the script gets their paths.
void run_with_pictures(const std::function<void(const wxString&, const wxString&)>& script)
{
    qvl_temp_resources resources;
    resources.copy_shipped_mixing();
    resources.write_settings("config.xml", qvl_output_beside_main_config);
    resources.write("media/green.png", two_colour_png(64, 64, qvl_test_colours::green, qvl_test_colours::green));
    resources.write("media/blue.png", two_colour_png(64, 64, qvl_test_colours::blue, qvl_test_colours::blue));
    const wxString green = wxString::FromUTF8(resources.folder() + "/media/green.png");
    const wxString blue = wxString::FromUTF8(resources.folder() + "/media/blue.png");
    EXPECT_EQ(qvl_run_app([&] {
                  script(green, blue);
                  wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
              }),
              0);
}

// Shows the editor's first tab of the kind and lets it draw.
void show_editor_tab(int kind)
{
    qvl_editor& editor = *qvl_editor::instance();
    for (int i = 0; i < editor.tab_count(); ++i) {
        if (editor.tab_kind(i) == kind) {
            editor.show_tab(i);
            break;
        }
    }
    ASSERT_TRUE(qvl_run_frames(2));
}

} // namespace

// A clip dropped on a layer, or on an empty slot of the layer column, plays
// on a new layer of the active track; its ghost follows the pointer off the
// editor, over a track and a layer's preview, on the way.
TEST(drag_program, pointer_drag_of_a_clip_onto_a_layer_plays_it_on_a_new_layer)
{
    run_with_pictures([](const wxString& green, const wxString& blue) {
        show_editor_tab(qvl_editor::tab_live_editor);
        qvl_editor& editor = *qvl_editor::instance();
        const qvl_ptr<qvl_clip> dragged = editor.create_clip_for_media(the_media_manager->open_media(green, false, false));
        const qvl_ptr<qvl_clip> playing = editor.create_clip_for_media(the_media_manager->open_media(blue, false, false));
        ASSERT_TRUE(dragged && playing);
        dragged->set_translation(0.2f, 4);
        playing->set_translation(4.5f, 4);
        qvl_trackmanager& tracks = *qvl_trackmanager::instance();
        const qvl_ptr<qvl_layer> layer = tracks.add_layer(playing, 0, 0);
        qvl_track& track = *tracks.tracks().at(0);
        ASSERT_TRUE(qvl_run_frames(2));
        const float x = dragged->translation_x;
        const float y = dragged->translation_y;
        qvl_pointer_drag(qvl_screen_point_of(*dragged), qvl_screen_point_of(*layer));
        ASSERT_EQ(dragged->layer_count(), 1);
        EXPECT_TRUE(track.layer_at(1)->holds_clip(dragged.get())) << "the active track's first free slot";
        EXPECT_FLOAT_EQ(dragged->translation_x, x) << "the clip goes back to its place";
        EXPECT_FLOAT_EQ(dragged->translation_y, y);

        const qvl_layermanager& manager = *qvl_layermanager::instance();
        // Slot 3 lies three rows, each a tenth of the manager, above slot 0.
        const qvl_floatrect column = manager.get_screen_rect();
        const int row = static_cast<int>((column.y2 - column.y1) / 10);
        const wxPoint filled_slot = qvl_screen_point_of(*manager.preview(0));
        const wxPoint empty_slot = filled_slot - wxPoint(0, 3 * row);
        const wxPoint second_track = qvl_screen_point_of(*tracks.tracks().at(1), 0.5f, 0.4f);
        const auto ghost_under_pointer = [&](const wxPoint& at) {
            const qvl_ptr<qvl_widget>& under = qvl_widgetregistry::instance()->hover();
            const bool over_the_slot = at != empty_slot || (under && under->get_type() == qvl_kind_layermanager);
            return qvl_widget_covers(*dragged, at) && over_the_slot;
        };
        ASSERT_TRUE(qvl_pointer_jump_drag(
            qvl_screen_point_of(*dragged, 0.3f, 0.6f), {second_track, filled_slot, empty_slot},
            [&] { return qvl_widgetregistry::instance()->captured().get() == dragged.get(); }, ghost_under_pointer));
        ASSERT_EQ(dragged->layer_count(), 2);
        EXPECT_TRUE(track.layer_at(2) && track.layer_at(2)->holds_clip(dragged.get())) << "the next free slot";
        EXPECT_FLOAT_EQ(dragged->translation_x, x) << "the clip goes back to its place again";
        EXPECT_FLOAT_EQ(dragged->translation_y, y);
    });
}

TEST(drag_program, pointer_drag_of_a_preload_clip_onto_another_place_copies_it_there)
{
    run_with_pictures([](const wxString& green, const wxString& blue) {
        qvl_preloadbank& bank = qvl_editor::instance()->preload_bank();
        qvl_preloadclip& source = *bank.preload_clip(0);
        qvl_preloadclip& target = *bank.preload_clip(1);
        source.load_media(green, false);
        target.load_media(blue, false);
        source.track_choice().set_selection(1);
        show_editor_tab(qvl_editor::tab_preload);
        qvl_pointer_drag(qvl_screen_point_of(source), qvl_screen_point_of(target));
        EXPECT_EQ(target.get_media(), source.get_media());
        EXPECT_EQ(target.track_choice().get_selection(), 1);
        EXPECT_FALSE(bank.place(0).is_opened()) << "a drop is no click";
    });
}
