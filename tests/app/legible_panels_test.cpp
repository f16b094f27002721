// Every text and icon of the main window can be read: the demo show played in
// the whole program at two window sizes, each tab of the editor, the
// playlist's property panel of each kind of cell, an opened preload place,
// both pages of a clip's settings panel, each page of the keystone editor
// (the element page also of an element with a 3DS scene), the layer manager
// without an active layer, a slider held by the pointer and kiosk mode
// drawn, and the texts and icons of each frame looked at where the screen
// shows them: whole, not shortened, not hidden, with enough contrast.
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "app/qvl_dialog_kioskmode.h"
#include "core/qvl_globals.h"
#include "keystone/qvl_keystone2.h"
#include "keystone/qvl_keystone2pivot.h"
#include "media/qvl_clip.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_preloadbank.h"
#include "mixer/qvl_preloadclip.h"
#include "mixer/qvl_preloadspacebase.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_set.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "playlist/qvl_playlist.h"
#include "playlist/qvl_playlistcontainer.h"
#include "playlist/qvl_playlistitem.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_dialog_legibility.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_gui.h"
#include "tests/support/qvl_real_pointer.h"
#include "tests/support/qvl_test_videos.h"
#include "tests/support/qvl_text_legibility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// Frames drawn after a change before the texts are looked at: widgets lay
// out from the rectangles of the frame before.
const int settling_frames = 3;

struct window_size {
    int width;
    int height;
};

// The icon was drawn over the widget's face.
bool same_place(const qvl_floatrect& icon, const qvl_widget& widget)
{
    const qvl_floatrect face = widget.get_screen_rect();
    const auto close = [](float a, float b) { return std::abs(a - b) <= 1; };
    return close(icon.x1, face.x1) && close(icon.y1, face.y1) && close(icon.x2, face.x2) && close(icon.y2, face.y2);
}

// Draws the state the step makes and expects every text and icon of the
// window to be legible, the texts named to show (a shown text begins with the
// name: a control's label is followed by its value) and the icons of the
// buttons named to be drawn.
void expect_legible(const std::string& state, const std::function<void()>& step,
                    const std::vector<wxString>& shown = {}, const std::vector<const qvl_widget*>& icon_buttons = {})
{
    SCOPED_TRACE(state);
    step();
    ASSERT_TRUE(qvl_run_frames(settling_frames));
    const qvl_shown_frame frame = qvl_show_recorded_frame();
    ASSERT_FALSE(frame.shot.empty());
    EXPECT_FALSE(frame.texts.empty());
    for (const std::string& fault : qvl_illegible_texts(frame.texts, frame.shot, frame.covers))
        ADD_FAILURE() << state << ": " << fault;
    EXPECT_FALSE(frame.icons.empty());
    for (const std::string& fault : qvl_illegible_icons(frame.icons, frame.shot, frame.covers))
        ADD_FAILURE() << state << ": " << fault;
    for (const qvl_widget* button : icon_buttons)
        EXPECT_TRUE(std::any_of(frame.icons.begin(), frame.icons.end(),
                                [button](const qvl_drawn_icon& icon) { return same_place(icon.box, *button); }))
            << state << ": the icon of the button at " << button->get_screen_rect().x1 << ", "
            << button->get_screen_rect().y1 << " is drawn";
    const std::vector<wxString> seen = qvl_shown_texts(frame.texts, frame.shot);
    for (const wxString& text : shown)
        EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&text](const wxString& s) { return s.StartsWith(text); }))
            << state << ": \"" << text << "\" shows";
}

int tab_of_kind(int kind)
{
    qvl_editor* editor = qvl_editor::instance();
    for (int i = 0; i < editor->tab_count(); ++i)
        if (editor->tab_kind(i) == kind)
            return i;
    return -1;
}

void show_tab_of_kind(int kind)
{
    qvl_editor::instance()->show_tab(tab_of_kind(kind));
}

void check_tabs()
{
    qvl_editor* editor = qvl_editor::instance();
    for (int i = 0; i < editor->tab_count(); ++i)
        expect_legible("tab " + qvl_editor::tab_title(editor->tab_kind(i)).utf8_string(),
                       [editor, i] { editor->show_tab(i); });
}

// As a release on the Effects tab of the settings panel.
void show_effects_page(qvl_clip& clip)
{
    clip.on_linked_value({static_cast<float>(qvl_clip::link_effects_tab), 0, qvl_mouse::release});
}

// The texts that begin on the preload bank's backdrop end on it: the opened
// place with its layer stays inside the bank.
void expect_texts_on_the_backdrop()
{
    const qvl_floatrect backdrop = qvl_editor::instance()->preload_bank().backdrop().get_screen_rect();
    const qvl_shown_frame frame = qvl_show_recorded_frame();
    for (const qvl_drawn_text& text : frame.texts) {
        const qvl_floatrect ink = qvl_ink_rect(text);
        if (ink.x1 < backdrop.x1 || ink.x1 >= backdrop.x2 || ink.y1 < backdrop.y1 || ink.y1 >= backdrop.y2)
            continue;
        EXPECT_LE(ink.x2, backdrop.x2) << "\"" << text.text.utf8_string() << "\" reaches past the backdrop";
        EXPECT_LE(ink.y2, backdrop.y2) << "\"" << text.text.utf8_string() << "\" reaches past the backdrop";
    }
}

void check_preload_place(const std::string& video)
{
    qvl_preloadspacebase& place = qvl_editor::instance()->preload_bank().place(0);
    expect_legible(
        "preload place with a video",
        [&] {
            show_tab_of_kind(qvl_editor::tab_preload);
            place.clip().load_media(wxString::FromUTF8(video), false);
        },
        {"Add", "Once", "Trigger", "Preload 1"});
    expect_legible("opened preload place", [&] { place.open(); }, {"Close Preview", "Active Track", "First Free"});
    expect_texts_on_the_backdrop();
    expect_legible("opened preload place, settings panel",
                   [&] { place.clip().get_control(qvl_clip::link_panel_choice)->set_value(1); });
    expect_legible("opened preload place, effects page", [&] {
        show_effects_page(place.clip());
    });
    place.clip().get_control(qvl_clip::link_panel_choice)->set_value(0);
    place.close();
}

// The demo's clips lie over each other on the live editor: all but the first
// are made small, as the operator puts them aside, so that every text and
// icon of the one looked at shows.
void put_other_clips_aside()
{
    const std::vector<qvl_ptr<qvl_clip>>& clips = qvl_editor::instance()->clips_in_use();
    for (size_t i = 1; i < clips.size(); ++i)
        clips[i]->minimize();
}

void check_clip_panel()
{
    qvl_editor* editor = qvl_editor::instance();
    show_tab_of_kind(qvl_editor::tab_live_editor);
    ASSERT_FALSE(editor->clips_in_use().empty());
    const qvl_ptr<qvl_clip> clip = editor->clips_in_use().front();
    expect_legible(
        "clip settings, media page", [clip] { clip->get_control(qvl_clip::link_panel_choice)->set_value(1); },
        {"Video Media", "Live Media", "Flash Media", "Pictures", "Text"},
        {clip->get_control(qvl_clip::link_minimize).get(), clip->get_control(qvl_clip::link_delete).get(),
         clip->get_control(qvl_clip::link_add).get()});
    expect_legible("clip settings, effects page",
                   [clip] { show_effects_page(*clip); });
}

void check_keystone_pages()
{
    qvl_keystone2& keystone = qvl_editor::instance()->keystone();
    show_tab_of_kind(qvl_editor::tab_keystone);
    for (int page : {qvl_keystone2::page_keystone, qvl_keystone2::page_bitmap, qvl_keystone2::page_io})
        expect_legible("keystone page " + keystone.notebook().page_at(static_cast<size_t>(page)).title.utf8_string(),
                       [&keystone, page] { keystone.notebook().set_active_page(page); });
    ASSERT_FALSE(keystone.elements().empty());
    const qvl_ptr<qvl_keystone2element> element = keystone.elements().front();
    expect_legible("keystone element page", [&] {
        qvl_keystone2element::select_list({element});
        keystone.show_element_panel();
        keystone.notebook().set_active_page(qvl_keystone2::page_side);
    });
    expect_legible("keystone element page of an element with a 3DS scene", [&] {
        element->load_3ds_scene(wxString::FromUTF8(QVL_SCENE3DS_ROOM));
        ASSERT_TRUE(element->has_scene());
        qvl_keystone2element::select_list({element});
        keystone.show_element_panel();
        keystone.notebook().set_active_page(qvl_keystone2::page_side);
    }, {"Projector FOV", "Viewer FOV"});
    expect_legible("keystone pivot page", [&] {
        std::vector<qvl_ptr<qvl_keystone2pivot>> pivots;
        element->get_pivots(pivots);
        qvl_keystone2pivot::select_list({pivots.front()});
        keystone.show_pivot_panel();
        keystone.notebook().set_active_page(qvl_keystone2::page_side);
    });
}

// The property panel of a cell of each type.
void check_playlist_properties()
{
    auto* playlist = dynamic_cast<qvl_playlist*>(qvl_editor::instance()->playlist().get());
    ASSERT_NE(playlist, nullptr);
    show_tab_of_kind(qvl_editor::tab_playlist);
    qvl_playlistcontainer& page = playlist->page(playlist->get_current_page());
    const qvl_ptr<qvl_playlistitem> cell = page.cell_at(0, 0);
    ASSERT_TRUE(cell);
    for (int type = qvl_playlistitem::type_none; type <= qvl_playlistitem::type_midi; ++type)
        expect_legible("playlist cell properties, type " + std::to_string(type), [&] {
            cell->type = type;
            page.set_selected_cell(cell);
        });
    cell->type = qvl_playlistitem::type_none;
}

qvl_track& active_track()
{
    const qvl_ptr<qvl_track> track = qvl_trackmanager::instance()->active_track();
    EXPECT_TRUE(track);
    return *track;
}

// Without an active layer the layer manager offers "Create Patch" with the
// drop-down of the track count in its middle.
void check_without_active_layer()
{
    qvl_track& track = active_track();
    const int active = track.active_layer_index();
    expect_legible("no active layer", [&track] { track.set_active_layer(qvl_track::no_slot); },
                   {"Create Patch", "1 Track"});
    track.set_active_layer(active);
}

// A slider of the layer panel held by the pointer halfway along shows its
// value over its fill.
void check_dragged_slider()
{
    const qvl_ptr<qvl_layer> layer = active_track().active_layer();
    ASSERT_TRUE(layer);
    const qvl_ptr<qvl_widget> slider = layer->find_child("TranslationX");
    ASSERT_TRUE(slider);
    const qvl_floatrect bar = slider->get_screen_rect();
    const double pixel = 1.0 / std::max(1.0f, std::abs(bar.x2 - bar.x1));
    qvl_pointer_drag_within(
        qvl_screen_point_of(*slider, 0.2f), qvl_screen_point_of(*slider, 0.5f),
        [&slider, pixel] { return std::abs(slider->raw_value() - 0.5) <= 2 * pixel; },
        [] { expect_legible("a slider held by the pointer halfway", [] {}); });
}

// In kiosk mode the label's caption reads over the tinted editor; the kiosk
// dialog its click opens ends the mode.
void check_kiosk_mode()
{
    qvl_editor* editor = qvl_editor::instance();
    expect_legible("kiosk mode", [editor] { editor->enter_kiosk_mode(); }, {"Kiosk Mode"});
    wxTEST_DIALOG(editor->run_kiosk_dialog(),
                  qvl_expect_legible<qvl_dialog_kioskmode>(
                      [](qvl_dialog_kioskmode& dialog) { dialog.end_kiosk_mode(); }, wxID_OK));
    EXPECT_FALSE(editor->is_kiosk_mode());
}

} // namespace

TEST(legible_panels, every_text_of_the_main_window_can_be_read_at_two_sizes_own_display)
{
    for (const window_size size : {window_size{1024, 675}, window_size{1920, 1080}}) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        qvl_temp_resources resources;
        resources.copy_shipped();
        resources.write_settings("config.xml", qvl_sized_main_config(size.width, size.height));
        const std::string video = resources.folder() + "/legible.mov";
        ASSERT_TRUE(qvl_make_indexed_video(video, {"-c:v", "mjpeg", "-q:v", "3"}, true));
        EXPECT_EQ(qvl_run_app([size, video] {
                      // The start's patch has played (the start command plays it in a
                      // frame step), so that its clips are there to be put aside.
                      ASSERT_TRUE(qvl_run_events_until([size] {
                          const qvl_set* set = qvl_set::instance();
                          return canvas_width == size.width && canvas_height == size.height && set &&
                                 set->patch_count() == 3 && set->current_patch();
                      }));
                      put_other_clips_aside();
                      check_tabs();
                      check_playlist_properties();
                      check_preload_place(video);
                      check_clip_panel();
                      check_keystone_pages();
                      check_without_active_layer();
                      check_dragged_slider();
                      check_kiosk_mode();
                      // The 3DS scene changed the keystone layout: Exit asks whether to save it.
                      wxTEST_DIALOG(the_main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_NO));
                  }),
                  0);
    }
}
