// The main window as the operator sees it: the demo show played in the whole
// program, its canvas read back from the screen.
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "app/qvlGLCanvas.h"
#include "app/qvlGLSlaveCanvas.h"
#include "app/qvlSlaveframe.h"
#include "core/qvl_glcontext_guard.h"
#include "core/qvl_globals.h"
#include "core/qvl_palette.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_layermanager.h"
#include "mixer/qvl_render.h"
#include "mixer/qvl_set.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_gui.h"
#include "tests/support/qvl_window_pixels.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using screen_rgb = std::array<uint8_t, 3>;

// Generous bounds for a loaded machine.
const int show_start_bound_ms = 60000;
// A hundred frames of the whole window drawn in software: under the thread
// sanitizer on a loaded machine they have taken more than a minute.
const int show_frames_bound_ms = 600000;
const int screen_match_bound_ms = 20000;

// The GUI space on a canvas of this size: 17 units wide, y up from the
// bottom; pixels of the screen image count y from the top.
struct gui_on_screen {
    int width;
    int height;

    float units_high() const { return 17.0f * static_cast<float>(height) / static_cast<float>(width); }
    float strip() const { return units_high() / static_cast<float>(height) * 30; }
    float pixels_per_unit() const { return static_cast<float>(width) / 17.0f; }
    int x(float units) const { return static_cast<int>(std::lround(units * pixels_per_unit())); }
    int y(float units) const { return height - static_cast<int>(std::lround(units * pixels_per_unit())); }
};

bool near_colour(const screen_rgb& seen, const qvl_color& expected, int tolerance = 3)
{
    const float channels[] = {expected.r, expected.g, expected.b};
    for (size_t i = 0; i < 3; ++i)
        if (std::abs(seen[i] - static_cast<int>(std::lround(channels[i] * 255))) > tolerance)
            return false;
    return true;
}

bool light_grey(const screen_rgb& seen)
{
    return seen[0] > 170 && std::abs(seen[0] - seen[1]) < 8 && std::abs(seen[1] - seen[2]) < 8;
}

bool title_white(const screen_rgb& seen)
{
    return seen[0] > 200 && seen[1] > 200 && seen[2] > 200;
}

std::string describe(const screen_rgb& seen)
{
    return "(" + std::to_string(seen[0]) + ", " + std::to_string(seen[1]) + ", " + std::to_string(seen[2]) + ")";
}

void expect_box(const qvl_widget& widget, const char* name, float x1, float y1, float x2, float y2)
{
    const qvl_floatrect& box = widget.get_box();
    EXPECT_NEAR(box.x1, x1, 1e-4) << name;
    EXPECT_NEAR(box.y1, y1, 1e-4) << name;
    EXPECT_NEAR(box.x2, x2, 1e-4) << name;
    EXPECT_NEAR(box.y2, y2, 1e-4) << name;
}

// The top-level widgets' boxes as the canvas lays them out.
void expect_layout(const gui_on_screen& gui)
{
    const float f = gui.units_high();
    expect_box(*qvl_layermanager::instance(), "layer manager", 8.5f, 0, 15, f / 2);
    expect_box(*qvl_trackmanager::instance(), "track manager", 8.5f, f / 2, 15, f / 2 + 2.5f);
    expect_box(*qvl_render::instance(), "output stage", 8.5f, f / 2 + 2.5f, 15, f);
    expect_box(*qvl_editor::instance(), "editor", 0, gui.strip(), 8.5f, f);
    expect_box(*qvl_set::instance(), "set", 15, 0, 17, f);
}

// The editor's background from the left edge to 8.5 units, up to the top.
void expect_editor_fill(const gui_on_screen& gui, const qvl_window_image& shot)
{
    const float f = gui.units_high();
    for (const auto& [x, y] : {std::pair{0.1f, f - 0.1f}, {4.25f, f - 0.1f}, {8.4f, f - 0.1f}, {4.25f, f / 2}})
        EXPECT_TRUE(near_colour(shot.at(gui.x(x), gui.y(y)), colour_panel))
            << "editor at " << x << ", " << y << ": " << describe(shot.at(gui.x(x), gui.y(y)));
}

// Each tab title lies in the left part of its fifth of the editor, and the
// end of every fifth stays clear, so that no title runs into the next.
void expect_tab_titles(const gui_on_screen& gui, const qvl_window_image& shot)
{
    const qvl_floatrect& editor = qvl_editor::instance()->get_box();
    const float fifth = (editor.x2 - editor.x1) / 5;
    const int baseline = gui.y(editor.y1 + 0.1f);
    for (int tab = 0; tab < 5; ++tab) {
        const int left = gui.x(editor.x1 + static_cast<float>(tab) * fifth);
        const int right = gui.x(editor.x1 + static_cast<float>(tab + 1) * fifth);
        const int clear_from = right - (right - left) / 10;
        int title = 0;
        int overrun = 0;
        for (int y = baseline - 14; y <= baseline + 4; ++y)
            for (int x = left; x < right; ++x)
                if (title_white(shot.at(x, y)))
                    ++(x < clear_from ? title : overrun);
        EXPECT_GT(title, 20) << "title of tab " << tab;
        EXPECT_EQ(overrun, 0) << "end of tab " << tab;
    }
}

// The set's background at both sides of its patches at three heights, and
// its scroll bar beside them.
void expect_set(const gui_on_screen& gui, const qvl_window_image& shot)
{
    const float f = gui.units_high();
    for (const float height : {0.2f * f, 0.5f * f, 0.8f * f})
        for (const float x : {15.08f, 16.65f})
            EXPECT_TRUE(near_colour(shot.at(gui.x(x), gui.y(height)), colour_panel))
                << "set at " << x << ", " << height << ": " << describe(shot.at(gui.x(x), gui.y(height)));
    const screen_rgb scroll_bar = shot.at(gui.x(16.85f), gui.y(0.5f * f));
    EXPECT_FALSE(near_colour(scroll_bar, colour_panel, 8)) << "scroll bar: " << describe(scroll_bar);
}

// The line between the layer manager and the track manager, from 8.5 to 15.
void expect_middle_line(const gui_on_screen& gui, const qvl_window_image& shot)
{
    const int row = gui.y(gui.units_high() / 2);
    for (const float x : {8.6f, 10.0f, 11.75f, 13.5f, 14.9f}) {
        bool line = false;
        for (int y = row - 1; y <= row + 1; ++y)
            line = line || light_grey(shot.at(gui.x(x), y));
        EXPECT_TRUE(line) << "line at " << x;
    }
}

// Both tracks side by side in the track manager, each on its own panel.
void expect_tracks(const gui_on_screen& gui, const qvl_window_image& shot)
{
    const qvl_trackmanager& manager = *qvl_trackmanager::instance();
    const qvl_floatrect rows = manager.get_screen_rect();
    ASSERT_EQ(manager.tracks().size(), 2u);
    float previous_right = rows.x1 - 1;
    for (const qvl_ptr<qvl_track>& track : manager.tracks()) {
        const qvl_floatrect rect = track->get_screen_rect();
        EXPECT_GE(rect.x1, previous_right - 1);
        EXPECT_LE(rect.x2, rows.x2 + 1);
        EXPECT_GT(rect.x2 - rect.x1, 0.45f * (rows.x2 - rows.x1));
        EXPECT_NEAR(rect.y1, rows.y1, 1);
        EXPECT_NEAR(rect.y2, rows.y2, 1);
        previous_right = rect.x2;
        const screen_rgb panel = shot.at(static_cast<int>(rect.x1) + 3, gui.height - static_cast<int>(rect.y2) + 3);
        EXPECT_TRUE(near_colour(panel, colour_panel) || near_colour(panel, colour_panel_active))
            << "track panel: " << describe(panel);
    }
}

// Six points of the picture, as fractions of its width and height from its
// upper left corner, away from the title at its bottom.
const std::array<std::pair<float, float>, 6> picture_points = {
    {{0.25f, 0.25f}, {0.5f, 0.25f}, {0.75f, 0.25f}, {0.25f, 0.5f}, {0.5f, 0.5f}, {0.75f, 0.5f}}};

// The output stage's preview picture: fitted into the stage's box inset by
// a twentieth of its width, centred.
qvl_floatrect preview_picture()
{
    const qvl_floatrect box = qvl_render::instance()->get_box();
    const float inset = 0.05f * (box.x2 - box.x1);
    const float area_width = box.x2 - box.x1 - 2 * inset;
    const float area_height = box.y2 - box.y1 - 2 * inset;
    int width = 1;
    int height = 1;
    current_render_size(width, height);
    float picture_width = area_width;
    float picture_height = area_width * static_cast<float>(height) / static_cast<float>(width);
    if (picture_height > area_height) {
        picture_width *= area_height / picture_height;
        picture_height = area_height;
    }
    const float cx = (box.x1 + box.x2) / 2;
    const float cy = (box.y1 + box.y2) / 2;
    return {cx - picture_width / 2, cy - picture_height / 2, cx + picture_width / 2, cy + picture_height / 2};
}

// Whether the preview shows what the output window shows, point by point,
// and that is a picture rather than one colour.
bool preview_matches_output(const gui_on_screen& gui, std::string& seen)
{
    qvlGLSlaveCanvas* output_canvas = the_app()->output_frame()->canvas();
    const qvl_window_image output(output_canvas);
    const qvl_window_image main(the_main_canvas());
    const qvl_floatrect picture = preview_picture();
    bool same = !output.empty() && !main.empty();
    int lowest = 255;
    int highest = 0;
    seen.clear();
    for (const auto& [fx, fy] : picture_points) {
        const screen_rgb shown = output.at(static_cast<int>(fx * static_cast<float>(output.width())),
                                           static_cast<int>(fy * static_cast<float>(output.height())));
        const screen_rgb preview = main.at(gui.x(picture.x1 + fx * (picture.x2 - picture.x1)),
                                           gui.y(picture.y2 - fy * (picture.y2 - picture.y1)));
        for (size_t i = 0; i < 3; ++i) {
            same = same && std::abs(shown[i] - preview[i]) <= 24;
            lowest = std::min<int>(lowest, shown[i]);
            highest = std::max<int>(highest, shown[i]);
        }
        seen += describe(shown) + " / " + describe(preview) + " ";
    }
    return same && highest - lowest > 60;
}

// The main context's matrix state after the frames drawn so far.
void expect_clean_matrices()
{
    qvl_glcontext_guard context;
    GLint mode = 0;
    GLint modelview = 0;
    GLint projection = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &modelview);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &projection);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_EQ(modelview, 1);
    EXPECT_EQ(projection, 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

void clear_gl_errors()
{
    qvl_glcontext_guard context;
    while (glGetError() != GL_NO_ERROR) {
    }
}

std::string window_config(const gui_on_screen& gui)
{
    return qvl_sized_main_config(gui.width, gui.height);
}

// Runs in the program: waits for the show to play, then checks the window.
void check_whole_window(const gui_on_screen& gui)
{
    ASSERT_TRUE(qvl_run_events_until(
        [gui] {
            const qvl_set* set = qvl_set::instance();
            return canvas_width == gui.width && canvas_height == gui.height && set && set->patch_count() == 3;
        },
        show_start_bound_ms))
        << "canvas " << canvas_width << " x " << canvas_height;
    clear_gl_errors();
    const int64_t first = frame_counter;
    ASSERT_TRUE(qvl_run_events_until([first] { return frame_counter >= first + 100; }, show_frames_bound_ms));
    expect_clean_matrices();
    expect_layout(gui);
    std::string seen;
    EXPECT_TRUE(qvl_run_events_until([&] { return preview_matches_output(gui, seen); }, screen_match_bound_ms))
        << "output window / preview: " << seen;
    const qvl_window_image shot(the_main_canvas());
    ASSERT_FALSE(shot.empty());
    expect_editor_fill(gui, shot);
    expect_tab_titles(gui, shot);
    expect_set(gui, shot);
    expect_middle_line(gui, shot);
    expect_tracks(gui, shot);
}

} // namespace

TEST(main_canvas_screen, the_whole_main_window_shows_the_demo_show_at_two_sizes_own_display)
{
    for (const gui_on_screen gui : {gui_on_screen{1024, 675}, gui_on_screen{1800, 1000}}) {
        SCOPED_TRACE(testing::Message() << gui.width << " x " << gui.height);
        qvl_temp_resources resources;
        resources.copy_shipped();
        resources.write_settings("config.xml", window_config(gui));
        EXPECT_EQ(qvl_run_app([gui] {
                      check_whole_window(gui);
                      wxTEST_DIALOG(the_main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
                  }),
                  0);
    }
}
