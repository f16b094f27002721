// The beat panel in the whole main window, as the operator sees it.
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "app/qvlGLCanvas.h"
#include "mixer/qvl_editor.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_gui.h"
#include "tests/support/qvl_window_pixels.h"
#include "video/qvl_linksunten.h"

#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include <array>
#include <functional>

namespace {

using screen_rgb = std::array<uint8_t, 3>;

constexpr float gui_units = 17;
constexpr int strip_pixels = 30;

bool is_orange(const screen_rgb& rgb)
{
    return rgb[0] > 200 && rgb[1] > 120 && rgb[1] < 200 && rgb[2] < 60;
}

bool is_light_grey(const screen_rgb& rgb)
{
    return rgb[0] > 150 && rgb[0] == rgb[1] && rgb[1] == rgb[2];
}

// Whether a pixel of the row between the two unit positions matches.
bool row_has(int y, float from_units, float to_units, const std::function<bool(const screen_rgb&)>& match)
{
    qvlGLCanvas* canvas = the_main_canvas();
    const float pixels_per_unit = static_cast<float>(canvas->GetClientSize().x) / gui_units;
    for (int x = static_cast<int>(from_units * pixels_per_unit); x <= static_cast<int>(to_units * pixels_per_unit);
         ++x)
        if (match(window_pixel(canvas, x, y)))
            return true;
    return false;
}

} // namespace

// The demo loaded: the beat panel fills the 30-pixel strip at the lower left
// under the editor with its damping and band sliders and its beat slider;
// the editor's tab bar stands on it, 30 pixels high, five tabs side by side,
// each shown by a click on it.
TEST(beat_panel_window, own_display_the_beat_panel_fills_the_strip_under_the_editor_and_carries_its_tabs)
{
    qvl_temp_resources resources;
    resources.copy_shipped();
    ASSERT_EQ(qvl_run_app([] {
                  ASSERT_TRUE(qvl_run_frames(3));
                  qvlGLCanvas* canvas = the_main_canvas();
                  const wxSize size = canvas->GetClientSize();
                  const float strip = gui_units / static_cast<float>(size.x) * strip_pixels;
                  qvl_linksunten* panel = qvl_linksunten::instance();
                  ASSERT_NE(panel, nullptr);
                  const qvl_floatrect box = panel->get_box();
                  EXPECT_FLOAT_EQ(box.x1, 0);
                  EXPECT_FLOAT_EQ(box.y1, 0);
                  EXPECT_FLOAT_EQ(box.x2, 8.5f);
                  EXPECT_NEAR(box.y2, strip, 1e-4);
                  const int strip_row = size.y - strip_pixels / 2;
                  EXPECT_EQ(window_pixel(canvas, static_cast<int>(0.7f * size.x / gui_units), strip_row),
                            (screen_rgb{38, 38, 38}))
                      << "the panel's face left of its sliders";
                  // The sliders are filled from their bottom up to their value.
                  const int fill_row = size.y - 8;
                  EXPECT_TRUE(row_has(fill_row, 1.4f, 3.0f, is_orange)) << "damping and band sliders";
                  EXPECT_TRUE(row_has(fill_row, 7.7f, 8.0f, is_orange)) << "beat slider";
                  EXPECT_FALSE(row_has(fill_row, 8.6f, 9.5f, is_orange)) << "the panel ends at 8.5 units";
                  // The tab bar: the strip of the next 30 pixels up, five tabs of a
                  // tenth of the window each, with a light line between two tabs.
                  const int tab_row = size.y - strip_pixels - strip_pixels / 2;
                  const float tab_units = 8.5f / 5;
                  for (int i = 1; i < 5; ++i)
                      EXPECT_TRUE(row_has(tab_row, i * tab_units - 0.05f, i * tab_units + 0.05f, is_light_grey))
                          << "line before tab " << i;
                  EXPECT_FALSE(row_has(size.y - 3 * strip_pixels, 3.0f, 3.6f, is_light_grey))
                      << "no tab line above the bar";
                  qvl_editor* editor = qvl_editor::instance();
                  ASSERT_NE(editor, nullptr);
                  wxUIActionSimulator mouse;
                  for (int i : {4, 0, 3, 1, 2}) {
                      const int x = static_cast<int>((i + 0.5f) * tab_units * size.x / gui_units);
                      mouse.MouseMove(canvas->ClientToScreen(wxPoint(x, tab_row)));
                      qvl_run_events(100);
                      mouse.MouseClick(wxMOUSE_BTN_LEFT);
                      EXPECT_TRUE(qvl_run_events_until([&] { return editor->current_tab() == i; }))
                          << "click on tab " << i << " shows tab " << editor->current_tab();
                  }
                  wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
              }),
              0);
}
