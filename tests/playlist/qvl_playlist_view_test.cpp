/*
 * Draws the editor's playlist tab into an offscreen canvas and measures the result. SetUp builds
 * the show first, then the canvas, and draws one frame, so a test can read pixels and rectangles
 * at once. After changing something a test must call draw_frame again, since the readers look at
 * the last frame.
 */
#include "tests/playlist/qvl_playlist_view_test.h"

#include "core/qvl_globals.h"
#include "mixer/qvl_editor.h"
#include "playlist/qvl_playlist.h"
#include "playlist/qvl_playlistcontainer.h"
#include "tests/support/qvl_gui_space.h"
#include "widgets/qvl_hitlist.h"
#include "widgets/qvl_widget.h"

#include <cmath>

void qvl_playlist_view_test::SetUp()
{
    qvl_playlist_test::SetUp();
    space = std::make_unique<qvl_gui_space>(canvas_w, canvas_h);
    // The height follows the canvas's proportions, so a unit covers as many pixels up as across.
    editor->set_bbox(0, 0, qvl_gui_space::units_wide,
                     qvl_gui_space::units_wide * static_cast<float>(canvas_h) / static_cast<float>(canvas_w));
    editor->show_playlist_tab();
    global_clock = 1000;
    draw_frame();
}

void qvl_playlist_view_test::TearDown()
{
    space.reset();
    qvl_playlist_test::TearDown();
}

void qvl_playlist_view_test::draw_frame()
{
    ++frame_counter;
    space->draw_frame();
}

qvl_rgba qvl_playlist_view_test::pixel_in(const qvl_widget& widget, float fx, float fy)
{
    const qvl_floatrect r = widget.get_screen_rect();
    // The corners may come in either order, so the lower one is the start: 300 and 200 with a
    // fraction of 0.25 give 225.
    const float x = std::min(r.x1, r.x2) + fx * std::fabs(r.x2 - r.x1);
    const float y = std::min(r.y1, r.y2) + fy * std::fabs(r.y2 - r.y1);
    return space->pixel(static_cast<int>(x), static_cast<int>(y));
}

bool qvl_playlist_view_test::drawn(const qvl_widget& widget)
{
    const qvl_floatrect r = widget.get_screen_rect();
    // Only the centre is tried, so a widget whose centre took no hit counts as not drawn.
    for (int id : hit_test((r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2)) {
        if (static_cast<uint32_t>(id) == widget.get_id())
            return true;
    }
    return false;
}

float qvl_playlist_view_test::pixels_per_unit_x() const
{
    const qvl_floatrect r = playlist->page(0).get_screen_rect();
    return std::fabs(r.x2 - r.x1) / playlist->page(0).get_width();
}

float qvl_playlist_view_test::pixels_per_unit_y() const
{
    const qvl_floatrect r = playlist->page(0).get_screen_rect();
    return std::fabs(r.y2 - r.y1) / playlist->page(0).get_height();
}

::testing::AssertionResult shows_rgb(const qvl_rgba& pixel, float r, float g, float b, int tolerance)
{
    const float wanted[3] = {r * 255, g * 255, b * 255};
    for (size_t c = 0; c < 3; ++c) {
        // Alpha is not compared. A level of 0.5 is 127.5, so a tolerance of 2 accepts 126 to 129.
        if (std::fabs(wanted[c] - pixel[c]) > static_cast<float>(tolerance))
            return ::testing::AssertionFailure()
                   << "shows " << int(pixel[0]) << ", " << int(pixel[1]) << ", " << int(pixel[2]) << " instead of "
                   << wanted[0] << ", " << wanted[1] << ", " << wanted[2];
    }
    return ::testing::AssertionSuccess();
}
