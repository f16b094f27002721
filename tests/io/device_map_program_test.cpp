// The device map panel in the whole program, worked with the real pointer and
// read back from the main window as the operator sees it: the chosen picture
// fills the panel on the preload tab and nowhere else, widgets dropped on its
// keys become mapping lines, and a key dragged with Shift onto the status
// panel loses its lines.
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "app/qvlGLCanvas.h"
#include "core/qvl_globals.h"
#include "core/qvl_resources.h"
#include "io/qvl_iokeyboard.h"
#include "io/qvl_iomidi.h"
#include "io/qvl_programmablemap.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_set.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "tests/io/qvl_io_test.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_real_pointer.h"
#include "tests/support/qvl_window_pixels.h"
#include "video/qvl_linksunten.h"
#include "widgets/qvl_choice2.h"
#include "widgets/qvl_openpanelchoice.h"
#include "core/qvl_picture_reader.h"
#include "widgets/qvl_textbutton.h"
#include "widgets/qvl_widgetregistry.h"

#include <wx/utils.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int map_window_width = 1024;
constexpr int map_window_height = 675;
// Screen colours count as the picture's within this much per channel.
constexpr int picture_tolerance = 8;
// Points of the picture looked at: a grid of this many columns and rows.
constexpr int picture_grid_columns = 64;
constexpr int picture_grid_rows = 32;

std::string map_window_config()
{
    return qvl_sized_main_config(map_window_width, map_window_height);
}

qvl_programmablemap* the_device_map()
{
    const qvl_widgetregistry* registry = qvl_widgetregistry::instance();
    for (size_t i = 0; registry && i < registry->top_level_count(); ++i)
        if (registry->get_top_level(i)->get_type() == qvl_kind_programmablemap)
            return static_cast<qvl_programmablemap*>(registry->get_top_level(i).get());
    return nullptr;
}

int editor_tab_of_kind(int kind)
{
    const qvl_editor& editor = *qvl_editor::instance();
    for (int i = 0; i < editor.tab_count(); ++i)
        if (editor.tab_kind(i) == kind)
            return i;
    return -1;
}

// A point of the widget's own, over none of its children, at half its
// height (the centre when there is none).
wxPoint bare_point_of(const qvl_widget& widget)
{
    const qvl_floatrect rect = widget.get_screen_rect();
    constexpr int candidates = 50;
    for (int i = 1; i < candidates; ++i) {
        const float fx = static_cast<float>(i) / candidates;
        const float x = rect.x1 + fx * (rect.x2 - rect.x1);
        const float y = (rect.y1 + rect.y2) / 2;
        bool covered = false;
        for (size_t c = 0; c < widget.child_count(); ++c) {
            const qvl_floatrect child = widget.get_child(c)->get_screen_rect();
            covered = covered || (x >= std::min(child.x1, child.x2) - 2 && x <= std::max(child.x1, child.x2) + 2 &&
                                  y >= std::min(child.y1, child.y2) - 2 && y <= std::max(child.y1, child.y2) + 2);
        }
        if (!covered)
            return qvl_screen_point_of(widget, fx, 0.5f);
    }
    return qvl_screen_point_of(widget);
}

// Shows the preload tab, opens the panel with its triangle and picks the
// picture of the item with the pointer.
void open_map_on(qvl_programmablemap& map, int item)
{
    qvl_editor::instance()->show_tab(editor_tab_of_kind(qvl_editor::tab_preload));
    ASSERT_TRUE(qvl_run_frames(2));
    if (!map.is_open())
        qvl_pointer_click(qvl_screen_point_of(map.open_toggle()));
    ASSERT_TRUE(map.is_open());
    // The arrow at the right end of the drop-down opens its rows.
    qvl_pointer_click(qvl_screen_point_of(map.map_choice(), 0.95f));
    ASSERT_TRUE(map.map_choice().is_open());
    qvl_pointer_click(qvl_screen_point_of(map.map_choice().row(item)));
    ASSERT_EQ(map.selected(), item);
    ASSERT_TRUE(qvl_run_frames(2));
}

// The first facet of the picture with the style.
qvl_mapfacet& facet_of_style(const qvl_iomapskin& picture, int style)
{
    for (const auto& facet : picture.facets())
        if (facet->style() == style)
            return *facet;
    throw std::runtime_error("no facet of the style");
}

// Whether the point of the picture's unit square lies on a fader or a knob,
// which draw over the picture, or near one.
bool on_a_drawn_facet(const qvl_iomapskin& picture, float fx, float fy)
{
    for (const auto& facet : picture.facets()) {
        if (facet->style() != qvl_mapfacet::style_fader && facet->style() != qvl_mapfacet::style_knob)
            continue;
        const qvl_floatrect& box = facet->get_box();
        if (fx >= box.x1 - 0.02f && fx <= box.x2 + 0.02f && fy >= box.y1 - 0.03f && fy <= box.y2 + 0.03f)
            return true;
    }
    return false;
}

bool same_colour(const RGBQUAD& a, const RGBQUAD& b, int tolerance)
{
    return std::abs(a.rgbRed - b.rgbRed) <= tolerance && std::abs(a.rgbGreen - b.rgbGreen) <= tolerance &&
           std::abs(a.rgbBlue - b.rgbBlue) <= tolerance;
}

// A point of the picture that tells it apart: in a patch of one colour
// (two pixels around it), away from the picture's background colour.
bool telling_point(FIBITMAP* bitmap, unsigned x, unsigned y, RGBQUAD& colour)
{
    constexpr int around = 2;
    constexpr int apart_from_background = 30;
    RGBQUAD background{};
    FreeImage_GetPixelColor(bitmap, 0, 0, &background);
    FreeImage_GetPixelColor(bitmap, x, y, &colour);
    if (same_colour(colour, background, apart_from_background))
        return false;
    for (int dx = -around; dx <= around; ++dx)
        for (int dy = -around; dy <= around; ++dy) {
            RGBQUAD neighbour{};
            if (!FreeImage_GetPixelColor(bitmap, x + dx, y + dy, &neighbour) || !same_colour(neighbour, colour, 0))
                return false;
        }
    return true;
}

struct picture_match {
    int looked_at = 0;
    int matching = 0;
};

// How many telling points of a grid over the picture the window shows in
// the picture's colours within the panel's box.
picture_match match_picture(const qvl_programmablemap& map, const std::string& file, const qvl_iomapskin& picture)
{
    picture_match match;
    const qvl_freeimage_bitmap bitmap = qvl_picture_reader(wxString::FromUTF8(file)).decode_32_bits();
    EXPECT_TRUE(bitmap) << file;
    if (!bitmap)
        return match;
    const qvl_window_image shot(the_main_canvas());
    EXPECT_FALSE(shot.empty());
    const unsigned width = FreeImage_GetWidth(bitmap.get());
    const unsigned height = FreeImage_GetHeight(bitmap.get());
    const qvl_floatrect rect = map.get_screen_rect();
    for (int column = 0; column < picture_grid_columns; ++column)
        for (int row = 0; row < picture_grid_rows; ++row) {
            const float fx = (static_cast<float>(column) + 0.5f) / picture_grid_columns;
            const float fy = (static_cast<float>(row) + 0.5f) / picture_grid_rows;
            RGBQUAD expected{};
            if (on_a_drawn_facet(picture, fx, fy) ||
                !telling_point(bitmap.get(), static_cast<unsigned>(fx * static_cast<float>(width)),
                               static_cast<unsigned>(fy * static_cast<float>(height)), expected))
                continue;
            const int x = static_cast<int>(rect.x1 + fx * (rect.x2 - rect.x1));
            const int y = shot.height() - static_cast<int>(rect.y1 + fy * (rect.y2 - rect.y1));
            const std::array<uint8_t, 3> seen = shot.at(x, y);
            ++match.looked_at;
            match.matching += std::abs(seen[0] - expected.rgbRed) <= picture_tolerance &&
                                      std::abs(seen[1] - expected.rgbGreen) <= picture_tolerance &&
                                      std::abs(seen[2] - expected.rgbBlue) <= picture_tolerance
                                  ? 1
                                  : 0;
        }
    return match;
}

void shut_down_the_program()
{
    wxTEST_DIALOG(the_main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
}

// Runs the script in the program with the shipped resources, once its main
// window has its size and the device map exists.
void run_with_device_map(const std::function<void(qvl_programmablemap&)>& script)
{
    qvl_temp_resources resources;
    resources.copy_shipped();
    resources.write_settings("config.xml", map_window_config());
    EXPECT_EQ(qvl_run_app([&] {
                  ASSERT_TRUE(qvl_run_events_until([] {
                      return canvas_width == map_window_width && canvas_height == map_window_height &&
                             the_device_map();
                  }));
                  ASSERT_TRUE(qvl_run_frames(2));
                  script(*the_device_map());
                  shut_down_the_program();
              }),
              0);
}

} // namespace

TEST(device_map_program, pointer_picks_the_midi_picture_which_fills_the_panel_on_the_preload_tab_only)
{
    run_with_device_map([](qvl_programmablemap& map) {
        const std::string midi_picture = resource_path("./skin/midimap.png").utf8_string();
        open_map_on(map, qvl_programmablemap::map_midi);
        const qvl_iomapskin& picture = map.picture(qvl_programmablemap::map_midi);
        const picture_match shown = match_picture(map, midi_picture, picture);
        EXPECT_GT(shown.looked_at, 100);
        EXPECT_EQ(shown.matching, shown.looked_at) << "the MIDI picture fills the panel";

        qvl_recording_listener listener;
        the_midi_device->add_listener(&listener);
        const qvl_mapfacet& pad = facet_of_style(picture, qvl_mapfacet::style_pad);
        const wxPoint pad_on_screen = qvl_screen_point_of(pad);
        qvl_pointer_click(pad_on_screen);
        EXPECT_EQ(listener.events,
                  (std::vector<qvl_io_record>{{pad.key_a(), pad.key_b(), 1.0f, qvl_iovalue::mode_set, source_facet},
                                              {pad.key_a(), pad.key_b(), 0.0f, qvl_iovalue::mode_set, source_facet}}));

        for (int tab = 0; tab < qvl_editor::instance()->tab_count(); ++tab) {
            if (qvl_editor::instance()->tab_kind(tab) == qvl_editor::tab_preload)
                continue;
            SCOPED_TRACE(testing::Message() << "tab " << tab);
            qvl_editor::instance()->show_tab(tab);
            ASSERT_TRUE(qvl_run_frames(3));
            const picture_match hidden = match_picture(map, midi_picture, picture);
            EXPECT_LT(hidden.matching, hidden.looked_at / 2) << "no picture on another tab";
            listener.events.clear();
            qvl_pointer_click(pad_on_screen);
            EXPECT_TRUE(listener.events.empty()) << "the pad cannot be clicked there";
        }
        the_midi_device->remove_listener(&listener);
    });
}

TEST(device_map_program, pointer_drops_bind_keys_to_a_button_and_a_track_and_shift_drags_to_the_status_panel_unbind_them)
{
    run_with_device_map([](qvl_programmablemap& map) {
        // A button dropped on a MIDI pad.
        open_map_on(map, qvl_programmablemap::map_midi);
        const qvl_mapfacet& pad = facet_of_style(map.picture(qvl_programmablemap::map_midi), qvl_mapfacet::style_pad);
        auto* button = new qvl_textbutton;
        button->set_name("/qvl/test/button");
        button->set_bbox(6, 0.05f, 8, 0.4f);
        bring_to_front(button);
        ASSERT_TRUE(qvl_run_frames(2));
        qvl_pointer_drag(qvl_screen_point_of(*button), qvl_screen_point_of(pad));
        const TiXmlElement midi_lines = the_midi_device->get_current_config_xml();
        ASSERT_NE(midi_lines.FirstChildElement("iomapline"), nullptr) << "the button is bound";
        const qvl_iomapline button_line = qvl_iomapline::from_xml(*midi_lines.FirstChildElement("iomapline"));
        EXPECT_EQ(std::make_pair(button_line.key_a, button_line.key_b), std::make_pair(pad.key_a(), pad.key_b()));
        EXPECT_EQ(button_line.receiver, "/qvl/test/button");
        EXPECT_EQ(button_line.type, qvl_iomapline::set_at_once);

        // A track dropped on a keyboard key.
        open_map_on(map, qvl_programmablemap::map_keyboard);
        const qvl_mapfacet& key = *map.picture(qvl_programmablemap::map_keyboard).facets().at(0);
        const qvl_track& track = *qvl_trackmanager::instance()->tracks().at(0);
        qvl_pointer_drag(qvl_screen_point_of(track, 0.5f, 0.9f), qvl_screen_point_of(key));
        ASSERT_TRUE(the_keyboard_device->has_lines(key.key_a(), key.key_b())) << "the track is bound";
        const TiXmlElement keyboard_lines = the_keyboard_device->get_current_config_xml();
        const qvl_iomapline track_line = qvl_iomapline::from_xml(*keyboard_lines.FirstChildElement("iomapline"));
        EXPECT_EQ(track_line.receiver, track.get_name());
        EXPECT_DOUBLE_EQ(track_line.delta, 0.1);
        EXPECT_DOUBLE_EQ(track_line.time, 100);
        EXPECT_EQ(track_line.type, qvl_iomapline::ping_pong);

        // With Shift held: onto the set nothing happens, onto the status
        // panel the key's lines go.
        struct shift_drop {
            const char* onto;
            qvl_widget* target;
            bool lines_stay;
        };
        const shift_drop drops[] = {
            {"the set", qvl_set::instance(), true},
            {"the status panel", qvl_linksunten::instance(), false},
        };
        for (const shift_drop& drop : drops) {
            qvl_hold_shift(true);
            ASSERT_TRUE(wxGetKeyState(WXK_SHIFT));
            qvl_pointer_drag(qvl_screen_point_of(key), bare_point_of(*drop.target));
            qvl_hold_shift(false);
            EXPECT_EQ(the_keyboard_device->has_lines(key.key_a(), key.key_b()), drop.lines_stay) << drop.onto;
        }
        EXPECT_TRUE(the_midi_device->has_lines(pad.key_a(), pad.key_b())) << "the other device keeps its line";
    });
}
