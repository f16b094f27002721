// An open drop-down list of the main window lies above every other widget
// and takes the clicks on its rows: the blend-mode list of the layer panel,
// opened with the real pointer over the layer's sliders.
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "app/qvlGLCanvas.h"
#include "core/qvl_gldraw.h"
#include "core/qvl_globals.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_set.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_gui.h"
#include "tests/support/qvl_text_legibility.h"
#include "widgets/qvl_choice2.h"
#include "widgets/qvl_slider.h"

#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <string>

namespace {

const int list_window_width = 1024;
const int list_window_height = 675;
// A row's face, as the list draws it: the control grey, every other row a
// little darker, each channel within this much.
const int row_tolerance = 14;
const int text_brightness = 200;
// Of a row's pixels, at most this share may show anything but the row's
// face and its caption.
const double foreign_share = 0.02;

// The screen point of a point of a widget's rectangle (window pixels from
// the bottom).
wxPoint on_screen(const qvl_floatrect& rect, float fx, float fy)
{
    qvlGLCanvas* canvas = the_main_canvas();
    const int x = static_cast<int>(rect.x1 + fx * (rect.x2 - rect.x1));
    const int y = static_cast<int>(rect.y1 + fy * (rect.y2 - rect.y1));
    return canvas->ClientToScreen(wxPoint(x, canvas->GetClientSize().y - 1 - y));
}

void click_at(const wxPoint& point)
{
    wxUIActionSimulator mouse;
    mouse.MouseMove(point);
    qvl_run_events(100);
    mouse.MouseClick(wxMOUSE_BTN_LEFT);
}

bool row_face(const std::array<uint8_t, 3>& seen)
{
    const int grey = static_cast<int>(ui_palette[4].r * 255);
    for (uint8_t channel : seen)
        if (std::abs(channel - grey) > row_tolerance)
            return false;
    return true;
}

bool caption(const std::array<uint8_t, 3>& seen)
{
    return seen[0] > text_brightness && seen[1] > text_brightness && seen[2] > text_brightness;
}

// The share of the row's pixels that show neither its face nor its caption.
double foreign_pixels(const qvl_window_image& shot, const qvl_floatrect& row)
{
    int foreign = 0;
    int all = 0;
    for (int y = static_cast<int>(row.y1) + 1; y < static_cast<int>(row.y2) - 1; ++y)
        for (int x = static_cast<int>(row.x1) + 1; x < static_cast<int>(row.x2) - 1; ++x) {
            const std::array<uint8_t, 3> seen = shot.at(x, shot.height() - 1 - y);
            ++all;
            if (!row_face(seen) && !caption(seen))
                ++foreign;
        }
    return all > 0 ? static_cast<double>(foreign) / all : 1;
}

void open_the_list_and_choose_its_second_row()
{
    // The layer panel shows the active layer of the active track.
    const auto shown_layer = [] {
        const qvl_ptr<qvl_track> track = qvl_trackmanager::instance()->active_track();
        return track ? track->active_layer() : qvl_ptr<qvl_layer>();
    };
    ASSERT_TRUE(qvl_run_events_until([&] { return bool(shown_layer()); }));
    const qvl_ptr<qvl_layer> layer = shown_layer();
    auto* list = dynamic_cast<qvl_choice2*>(layer->find_child("Mode").get());
    auto* translation = dynamic_cast<qvl_slider*>(layer->find_child("TranslationX").get());
    ASSERT_TRUE(list && translation);
    ASSERT_TRUE(qvl_run_frames(2));
    // The arrow at the right end opens it (the label chooses the first row).
    click_at(on_screen(list->get_screen_rect(), 0.95f, 0.5f));
    ASSERT_TRUE(qvl_run_events_until([list] { return list->is_open(); }));
    ASSERT_TRUE(qvl_run_frames(2));

    const qvl_shown_frame frame = qvl_show_recorded_frame();
    ASSERT_FALSE(frame.shot.empty());
    const std::vector<wxString> shown = qvl_shown_texts(frame.texts, frame.shot);
    const qvl_floatrect slider = translation->get_screen_rect();
    bool over_the_slider = false;
    for (int i = 0; i < list->get_visible_rows(); ++i) {
        qvl_textbutton& row = list->row(i);
        SCOPED_TRACE(row.get_text().utf8_string());
        EXPECT_NE(std::find(shown.begin(), shown.end(), row.get_text()), shown.end()) << "the caption shows";
        EXPECT_LE(foreign_pixels(frame.shot, row.get_screen_rect()), foreign_share) << "nothing shows through";
        over_the_slider = over_the_slider || rect_overlaps(row.get_screen_rect(), slider);
    }
    EXPECT_TRUE(over_the_slider) << "the list lies over the layer's sliders";

    const int first = list->get_first_visible();
    const float translation_before = translation->get_value();
    const qvl_floatrect second = list->row(1).get_screen_rect();
    click_at(on_screen(second, 0.3f, 0.5f));
    ASSERT_TRUE(qvl_run_events_until([list] { return !list->is_open(); }));
    EXPECT_EQ(list->get_selection(), first + 1);
    EXPECT_EQ(translation->get_value(), translation_before) << "the slider under the row is left alone";
}

} // namespace

TEST(open_list, the_blend_mode_list_opens_above_the_sliders_and_takes_the_clicks_on_its_rows_pointer_own_display)
{
    qvl_temp_resources resources;
    resources.copy_shipped();
    resources.write_settings("config.xml", qvl_sized_main_config(list_window_width, list_window_height));
    EXPECT_EQ(qvl_run_app([] {
                  ASSERT_TRUE(qvl_run_events_until([] {
                      const qvl_set* set = qvl_set::instance();
                      return canvas_width == list_window_width && set && set->patch_count() == 3;
                  }));
                  open_the_list_and_choose_its_second_row();
                  wxTEST_DIALOG(the_main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
              }),
              0);
}
