// A clip on the live editor: dragged with the mouse it shrinks towards the
// top and snaps to a grid, dropped on a layer it plays on a new layer,
// dropped on the beat panel a free clip goes; minimising and restoring, the
// play button, the settings panel's audio channel and the hint title.
#include "tests/media/qvl_preload_test.h"

#include "app/qvl_neighbour_services.h"
#include "core/qvl_globals.h"
#include "media/qvl_clip.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_layermanager.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "tests/media/qvl_test_medium.h"
#include "tests/support/qvl_gui_space.h"
#include "tests/support/qvl_test_gui.h"
#include "video/qvl_linksunten.h"
#include "widgets/qvl_intcontrol.h"
#include "widgets/qvl_widgetregistry.h"

#include <wx/uiaction.h>
#include <wx/window.h>

#include <cmath>

namespace {

// A medium of 40 frames of the given length.
class timed_medium : public qvl_test_medium {
public:
    explicit timed_medium(float ms) : qvl_test_medium(8, 8, 40), ms_(ms) {}
    bool open(const wxString& name) override
    {
        set_file(name);
        return set_format(8, 8, 40, false, false, ms_);
    }

private:
    float ms_;
};

// The canvas: 680 x 480 pixels, 17 x 12 units, a strip of 1.5 units at the
// bottom for the beat panel; the widgets laid out as the main canvas does.
class clip_panel_test : public qvl_preload_test {
protected:
    void SetUp() override
    {
        qvl_preload_test::SetUp();
        layers = new qvl_layermanager; // drawn behind the editor, as in the program
        bring_to_front(layers);
        build_editor();
        beat_panel = new qvl_linksunten;
        bring_to_front(beat_panel);
        space = std::make_unique<qvl_gui_space>(canvas_pixels_wide, canvas_pixels_high);
        lay_out_top_level_widgets(gui_high, strip_high);
        beat_panel->set_bbox(0, 0, 8.5f, strip_high);
        editor->show_tab(live_editor_tab);
        ASSERT_EQ(editor->tab_kind(live_editor_tab), qvl_editor::tab_live_editor);
        clip = editor->create_clip_for_media(
            editor_picture_medium(write_picture("panel/drag.png", {0, 200, 0, 255})));
        clip->set_translation(0.2f, clear_of_tab_bar);
        draw_frame();
    }

    qvl_cached_media* editor_picture_medium(const wxString& path) const
    {
        return manager->open_media(path, false, false);
    }

    void click(std::array<int, 2> at, int state = qvl_mouse::release)
    {
        qvl_widgetregistry& registry = *qvl_widgetregistry::instance();
        registry.dispatch_mouse(0, qvl_mouse::press, at[0], at[1]);
        registry.dispatch_mouse(0, state, at[0], at[1]);
        if (state != qvl_mouse::release)
            registry.dispatch_mouse(0, qvl_mouse::release, at[0], at[1]);
        draw_frame();
    }

    // A layer on the active track showing another clip, drawn by the layer
    // manager as the active layer.
    qvl_ptr<qvl_layer> layer_on_track()
    {
        const qvl_ptr<qvl_clip> other =
            editor->create_clip_for_media(editor_picture_medium(write_picture("panel/other.png", {9, 9, 9, 255})));
        other->set_translation(4.5f, clear_of_tab_bar);
        const qvl_ptr<qvl_layer> layer = tracks->add_layer(other, 0, 0);
        draw_frame();
        return layer;
    }

    static constexpr int canvas_pixels_wide = 680;
    static constexpr int canvas_pixels_high = 480;
    static constexpr float gui_high = 12;
    static constexpr float strip_high = 1.5f;
    static constexpr int live_editor_tab = 3;
    // Above the editor's tab bar, which is as high as the beat panel.
    static constexpr float clear_of_tab_bar = 4;

    qvl_layermanager* layers = nullptr;
    qvl_linksunten* beat_panel = nullptr;
    qvl_ptr<qvl_clip> clip;
};

TEST_F(clip_panel_test, a_clip_dragged_towards_the_top_shrinks_names_its_file_and_snaps_to_the_grid)
{
    const std::array<int, 2> start = centre(*clip);
    qvl_widgetregistry& registry = *qvl_widgetregistry::instance();
    registry.dispatch_mouse(0, qvl_mouse::press, start[0], start[1]);
    registry.dispatch_mouse(-1, qvl_mouse::drag, start[0] + 30, start[1] - 20);
    EXPECT_FLOAT_EQ(clip->live_scale, 1) << "near the bottom it keeps its size";
    EXPECT_EQ(clip->get_label(), "Clip: '+' creates a Layer");
    registry.dispatch_mouse(-1, qvl_mouse::drag, start[0] + 37, 60);
    EXPECT_LT(clip->live_scale, qvl_clip::smallest_full_scale);
    EXPECT_EQ(clip->get_label(), "drag.png / layer: ");
    const float x = clip->live_translation_x * 1.5f;
    const float y = clip->live_translation_y * 2;
    EXPECT_FLOAT_EQ(x, std::round(x)) << "on the grid of 1/1.5";
    EXPECT_FLOAT_EQ(y, std::round(y)) << "on the grid of 1/2";
    registry.dispatch_mouse(0, qvl_mouse::release, start[0] + 37, 60);
    EXPECT_FLOAT_EQ(clip->scale, clip->live_scale) << "dropped on the editor it stays";
    EXPECT_FLOAT_EQ(clip->translation_x, clip->live_translation_x);
}

TEST_F(clip_panel_test, a_clip_released_over_a_layer_goes_back_and_plays_on_a_new_layer)
{
    const qvl_ptr<qvl_layer> layer = layer_on_track();
    const float x = clip->translation_x;
    const float y = clip->translation_y;
    drag(centre(*clip), centre(*layer));
    EXPECT_FLOAT_EQ(clip->translation_x, x);
    EXPECT_FLOAT_EQ(clip->translation_y, y);
    EXPECT_FLOAT_EQ(clip->scale, 1);
    ASSERT_EQ(clip->layer_count(), 1);
    EXPECT_TRUE(track(0).layer_at(1)->holds_clip(clip.get())) << "the active track's first free slot";
}

// A clip that no layer shows is given back; one that plays stays.
TEST_F(clip_panel_test, a_free_clip_dropped_on_the_beat_panel_goes_and_a_playing_one_stays)
{
    const qvl_ptr<qvl_layer> layer = layer_on_track();
    const qvl_ptr<qvl_clip> playing = layer->get_clip();
    const auto in_use = [this](const qvl_ptr<qvl_clip>& c) {
        const std::vector<qvl_ptr<qvl_clip>>& list = editor->clips_in_use();
        return std::find(list.begin(), list.end(), c) != list.end();
    };
    drag(centre(*playing), centre(*beat_panel));
    EXPECT_TRUE(in_use(playing));
    EXPECT_TRUE(playing);
    drag(centre(*clip), centre(*beat_panel));
    EXPECT_FALSE(in_use(clip));
    draw_frame();
    EXPECT_FALSE(clip) << "deleted at the editor's next draw";
}

TEST_F(clip_panel_test, a_double_click_minimises_above_the_layer_and_maximize_restores_the_top_left)
{
    const qvl_ptr<qvl_layer> layer = layer_on_track();
    const qvl_ptr<qvl_clip> playing = layer->get_clip();
    playing->maximize();
    EXPECT_FLOAT_EQ(playing->translation_x, 4.5f) << "only a minimised clip is restored";
    EXPECT_FLOAT_EQ(playing->translation_y, clear_of_tab_bar);
    double x = 0;
    double y = 0;
    editor->clip_position(layer, layer->get_track(), x, y);
    click(centre(*playing), qvl_mouse::double_click);
    EXPECT_FLOAT_EQ(playing->scale, qvl_clip::minimized_scale);
    EXPECT_FLOAT_EQ(playing->live_scale, qvl_clip::minimized_scale);
    EXPECT_FLOAT_EQ(playing->translation_x, static_cast<float>(x));
    EXPECT_FLOAT_EQ(playing->translation_y, static_cast<float>(y));
    EXPECT_EQ(playing->get_label(), "other.png / layer: 1 ");
    playing->maximize();
    EXPECT_FLOAT_EQ(playing->scale, 1);
    EXPECT_FLOAT_EQ(playing->translation_x, 0.2f);
    EXPECT_FLOAT_EQ(playing->translation_y, 2);
    EXPECT_EQ(editor->clips_in_use().back(), playing) << "drawn nearest";
}

TEST_F(clip_panel_test, the_play_button_toggles_between_stop_and_the_mode_it_had)
{
    const qvl_ptr<qvl_widget> mode = clip->get_control(qvl_clip::link_mode);
    mode->set_value(1.0f / 6);
    ASSERT_EQ(clip->get_mode_name(), "loop");
    const std::array<int, 2> play = centre(*clip->get_control(qvl_clip::link_play));
    click(play);
    EXPECT_FLOAT_EQ(mode->get_value(), 0);
    EXPECT_EQ(clip->get_mode_name(), "stop");
    click(play);
    EXPECT_FLOAT_EQ(mode->get_value(), 1.0f / 6);
    EXPECT_EQ(clip->get_mode_name(), "loop");
}

// Without an audio stream the channel box offers channel 1 only; with the
// channels of a stream, box value n is audio channel n - 1.
TEST_F(clip_panel_test, the_channel_box_sets_the_audio_channel_one_below_its_value)
{
    clip->get_control(qvl_clip::link_panel_choice)->set_value(1);
    ASSERT_TRUE(clip->get_control(qvl_clip::link_channel)) << "the panel was built when it opened";
    auto& box = dynamic_cast<qvl_intcontrol&>(*clip->get_control(qvl_clip::link_channel));
    EXPECT_EQ(box.min_value, 1);
    EXPECT_EQ(box.max_value, 1);
    box.set_value(2);
    EXPECT_EQ(clip->get_audio_channel(), 0);
    box.max_value = 2;
    box.set_value(2);
    EXPECT_EQ(clip->get_audio_channel(), 1);
    clip->set_audio_channel(0);
    clip->refresh_audio_controls();
    EXPECT_EQ(box.get_int_value(), 1);
    draw_frame();
    EXPECT_GT(clip->get_control(qvl_clip::link_video_choice)->get_screen_rect().x1, clip->get_screen_rect().x2)
        << "the panel opens right of the clip";
}

// The X pointer rests on the position bar: the title gives the frame's time
// code. A frame of two seconds has no frame number within its second.
TEST_F(clip_panel_test, the_title_over_the_position_bar_of_a_real_pointer_shows_the_time_code)
{
    const struct {
        float ms;
        const char* title;
    } cases[] = {{40, "00:00:01:05     |     Frame 30"}, {2000, "00:01:00:00     |     Frame 30"}};
    wxUIActionSimulator pointer;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        timed_medium* medium =
            add_medium(std::make_unique<timed_medium>(c.ms), "timed" + std::to_string(static_cast<int>(c.ms)));
        clip->set_media(medium);
        clip->set_mode_by_name("stop");
        clip->get_control(qvl_clip::link_keyin)->set_value(30.5f / 40);
        clip->rewind();
        draw_frame();
        // Without a main canvas the pointer is read in screen pixels, and the
        // offscreen canvas counts its rows from the bottom.
        const qvl_floatrect bar = clip->get_control(qvl_clip::link_position_bar)->get_screen_rect();
        const wxPoint target(static_cast<int>((bar.x1 + bar.x2) / 2), static_cast<int>((bar.y1 + bar.y2) / 2));
        for (int attempt = 0; attempt < 20 && wxGetMousePosition() != target; ++attempt) {
            pointer.MouseMove(target);
            qvl_run_events(20);
        }
        ASSERT_EQ(wxGetMousePosition(), target);
        draw_frame();
        EXPECT_EQ(clip->get_title_text(), c.title);
    }
}

// The mouse moves over the clip's "+": the hint line says what it does.
TEST_F(clip_panel_test, the_plus_hints_that_it_adds_the_clip_on_a_new_layer_of_the_active_track)
{
    const std::array<int, 2> plus = centre(*clip->get_control(qvl_clip::link_add));
    qvl_widgetregistry::instance()->dispatch_mouse(0, qvl_mouse::move, plus[0], plus[1]);
    EXPECT_EQ(beat_panel->hint_text(), "[ Add the clip to a new layer of the active track ]");
}

TEST(clip_time_code, frames_of_a_second_and_longer_and_no_frame_length)
{
    const struct {
        double frame;
        double ms;
        const char* code;
    } cases[] = {
        {30, 40, "00:00:01:05"},   {30.9, 40.7, "00:00:01:05"}, {9, 100, "00:00:00:09"},
        {30, 2000, "00:01:00:00"}, {0, 1000, "00:00:00:00"},    {5, 0.5, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qvl_clip::time_code(c.frame, c.ms), c.code) << c.frame << " x " << c.ms;
}

} // namespace

// The settings panel opens right of the control that opens it, over the
// other clips: its clip comes in front of them.
TEST_F(clip_panel_test, a_clip_whose_settings_open_is_drawn_over_the_other_clips)
{
    const qvl_ptr<qvl_clip> later =
        editor->create_clip_for_media(editor_picture_medium(write_picture("panel/later.png", {0, 0, 200, 255})));
    ASSERT_EQ(editor->clips_in_use().back(), later);
    const qvl_ptr<qvl_widget> opener = clip->get_control(qvl_clip::link_panel_choice);
    opener->set_value(1);
    EXPECT_EQ(editor->clips_in_use().back(), clip);
    draw_frame();
    const qvl_floatrect choice = opener->get_screen_rect();
    EXPECT_GT(clip->get_control(qvl_clip::link_video_choice)->get_screen_rect().x1, std::max(choice.x1, choice.x2))
        << "the panel lies right of its opener";
}
