/*
 * Draws one route between two sliders on a test canvas and checks it through pixels read back,
 * simulated mouse input and slider values. The fixture builds the editor, panel and sliders afresh
 * for each test and links the sliders with an inverting expression. Tests change a state, run
 * frames so that it takes effect, and then look at the canvas or the route counts. Clicks use
 * fixed pixel positions, so they depend on the boxes set in the fixture.
 */
#include "mixer/qvl_editor.h"
#include "tests/widgets/qvl_gui_frame.h"
#include "tests/widgets/qvl_test_widget.h"
#include "video/qvl_linksunten.h"
#include "widgets/qvl_route.h"

#include <gtest/gtest.h>

#include <memory>

using namespace qvl_test_colours;

namespace {

// On the 340 x 240 pixel canvas: the beat panel along the top, source A at
// pixels (20, 20)-(60, 40), target B at (240, 20)-(280, 40). The route's
// label box then lies at pixels (130, 20)-(170, 40), its small buttons along
// its top from x 152 in steps of 4 pixels: pause, maximise, minimise, delete.
class route_drawing_test : public qvl_gui_frame_test {
protected:
    void SetUp() override
    {
        qvl_gui_frame_test::SetUp();
        editor_ = std::make_unique<qvl_editor>();
        editor_->show_live_editor_tab(); // routes show on the live editor only
        panel_ = std::make_unique<qvl_linksunten>();
        // One layout unit is 20 pixels and y grows upwards, so this panel covers pixel rows 160 to
        // 240, where the drag of the last test ends.
        panel_->set_bbox(0, 8, 17, 12);
        bring_to_front(panel_.get());
        a_ = std::make_unique<qvl_test_widget>(qvl_kind_slider, qvl_color{0.5f, 0.5f, 0.5f, 1});
        b_ = std::make_unique<qvl_test_widget>(qvl_kind_slider, qvl_color{0.5f, 0.5f, 0.5f, 1});
        a_->set_bbox(1, 1, 3, 2);
        b_->set_bbox(12, 1, 14, 2);
        bring_to_front(a_.get());
        bring_to_front(b_.get());
        a_->add_route_to(qvl_ptr<qvl_widget>(b_.get()));
        route().set_expression("1.0 - x                         // the negative");
    }
    void TearDown() override
    {
        // The widgets and the editor go before the base class tears down what its SetUp made ahead
        // of them.
        a_.reset();
        b_.reset();
        panel_.reset();
        editor_.reset();
        qvl_gui_frame_test::TearDown();
    }

    // Needs an outgoing route on a_; after a deletion one must be added before the next call.
    qvl_route& route() { return *a_->get_route_out(0); }

    // Both corners are inclusive: 100 to 200 by 15 to 45 is 101 * 31 pixels.
    int count(int x1, int y1, int x2, int y2, const qvl_rgba& colour)
    {
        int n = 0;
        for (int y = y1; y <= y2; ++y) {
            for (int x = x1; x <= x2; ++x)
                n += near(pixel(x, y), colour);
        }
        return n;
    }
    // Columns where the line along pixel row 20 shows yellow; smoothing
    // spreads it over the rows on both sides of the boundary.
    int yellow_columns(int x1, int x2)
    {
        int n = 0;
        for (int x = x1; x <= x2; ++x) {
            // A column counts once even if both rows are yellow, so the result is at most x2 - x1
            // + 1.
            bool seen = false;
            for (int y = 19; y <= 20; ++y) {
                const qvl_rgba p = pixel(x, y);
                seen |= p[0] > 100 && p[1] > 100 && p[2] < 30;
            }
            n += seen;
        }
        return n;
    }
    void frames(int n)
    {
        for (int i = 0; i < n; ++i)
            draw_frame();
    }

    std::unique_ptr<qvl_editor> editor_;
    std::unique_ptr<qvl_linksunten> panel_;
    std::unique_ptr<qvl_test_widget> a_;
    std::unique_ptr<qvl_test_widget> b_;
};


} // namespace

TEST_F(route_drawing_test, the_label_box_shows_while_an_end_is_toggled)
{
    frames(2);
    EXPECT_EQ(count(100, 15, 200, 45, black), 101 * 31) << "nothing while no end is toggled";

    a_->set_toggled(true);
    frames(2);
    EXPECT_GT(count(131, 21, 169, 39, rgba(ui_palette[0])), 400) << "dark grey box";
    EXPECT_GT(count(131, 21, 169, 39, rgba(ui_palette[11])), 15) << "white text";
    const int dashes = yellow_columns(62, 128);
    EXPECT_GT(dashes, 15) << "yellow line to the source";
    // The range has 67 columns, so fewer than 66 means at least two of them are gaps.
    EXPECT_LT(dashes, 66) << "dashed";
    EXPECT_GT(yellow_columns(172, 238), 15) << "yellow line to the target";

    click(162, 36); // minimise
    frames(2);
    EXPECT_FALSE(a_->is_toggled());
    EXPECT_EQ(count(100, 15, 200, 45, black), 101 * 31) << "hidden";
}

TEST_F(route_drawing_test, pause_stops_the_target_while_delta_goes_on)
{
    // Either toggled end brings up the label box, and the pause button can be clicked only there.
    b_->set_toggled(true);
    frames(2);
    a_->set_value(0.25f);
    frames(1);
    EXPECT_FLOAT_EQ(b_->get_value(), 0.75f);
    // The first button spans x 152 to 156, so 154 is its middle; likewise 162 hits minimise and
    // 166 delete.
    click(154, 36); // pause
    ASSERT_TRUE(route().pause_button().is_paused());
    a_->set_value(0.5f);
    frames(1);
    EXPECT_FLOAT_EQ(b_->get_value(), 0.75f);
    EXPECT_NEAR(route().get_delta(), 0.5, 1e-6);
    // Resuming passes on the value set during the pause without another set_value: 1.0 - 0.5 gives
    // 0.5.
    click(154, 36);
    frames(1);
    EXPECT_FLOAT_EQ(b_->get_value(), 0.5f);
}

TEST_F(route_drawing_test, the_delete_button_or_a_drop_on_the_beat_panel_removes_the_route)
{
    for (bool by_button : {true, false}) {
        SCOPED_TRACE(by_button ? "delete button" : "beat panel");
        if (a_->route_out_count() == 0)
            a_->add_route_to(qvl_ptr<qvl_widget>(b_.get()));
        // This pointer does not keep the route alive; it turns false once the route is destroyed,
        // which the checks below rely on.
        const qvl_ptr<qvl_route> doomed = a_->get_route_out(0);
        a_->set_toggled(true);
        frames(2);
        if (by_button) {
            click(166, 36);
        } else {
            // The box follows the pointer from one frame to the next.
            mouse(0, 0, 135, 25);
            mouse(-1, -1, 135, 170);
            frames(2);
            EXPECT_EQ(a_->route_out_count(), 1u) << "an ordinary drag moves the box";
            // The pointer is already over the panel at y 170 with the route intact; it is gone
            // once this further move and the release are done.
            mouse(-1, -1, 135, 175);
            mouse(0, 1, 135, 175);
        }
        EXPECT_EQ(a_->route_out_count(), 0u);
        EXPECT_EQ(b_->route_in_count(), 0u);
        EXPECT_TRUE(doomed) << "deleted at the next frame pass";
        frames(1);
        EXPECT_FALSE(doomed);
    }
}
