/*
 * Draws a panel offscreen inside a test owner and checks its clip, scroll bar, resize grip and
 * scroll position. The drawing tests read pixels back after draw_frame, which also records the hit
 * list that a mouse event needs; the grip tests skip the mouse and hand the panel a link message.
 * At 20 pixels per unit, the panel's left edge at 2 units is pixel 40. The scroll position needs
 * no drawing and runs on a bare registry.
 */
#include "tests/widgets/qvl_gui_frame.h"
#include "tests/widgets/qvl_test_widget.h"
#include "widgets/qvl_panel.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const qvl_color content_red{1, 0, 0, 1};

// A panel at (2, 2)-(12, 10) units, pixels (40, 40)-(240, 200), whose owner
// fills the clipped content with red, inside an outer scissor box that
// leaves out the canvas left of pixel 100; after its clip the owner paints
// the whole canvas blue at the back, which the outer box limits again.
class panel_owner : public qvl_test_widget {
public:
    panel_owner() : qvl_test_widget(qvl_kind_button)
    {
        set_bbox(0, 0, 0, 0);
        panel.set_bbox(2, 2, 12, 10);
        panel.reset_resizer();
    }
    void draw() override
    {
        glEnable(GL_SCISSOR_TEST);
        glScissor(100, 0, 240, 240);
        panel.draw();
        panel.begin_clip();
        // The content lies 0.1 in front of the panel's depth. The step of -0.2 after the clip puts
        // the blue 0.1 behind it, and the last step of 0.1 brings the depth back to where it
        // began.
        glTranslatef(0, 0, 0.1f);
        gl_set_color(content_red);
        glRectf(0, 0, 17, 12);
        panel.end_clip();
        glTranslatef(0, 0, -0.2f);
        gl_set_color({0, 0, 1, 1});
        glRectf(0, 0, 17, 12);
        glTranslatef(0, 0, 0.1f);
        glDisable(GL_SCISSOR_TEST);
    }
    qvl_panel panel;
};

class panel_test : public qvl_gui_frame_test {
protected:
    void SetUp() override
    {
        qvl_gui_frame_test::SetUp();
        owner_ = std::make_unique<panel_owner>();
        bring_to_front(owner_.get());
    }
    // The owner and its panel have to go while the registry still exists, so the base class tears
    // down last.
    void TearDown() override
    {
        owner_.reset();
        qvl_gui_frame_test::TearDown();
    }
    qvl_panel& panel() { return owner_->panel; }
    // Stands in for a mouse drag: the grip's translation is set first because the panel reads it
    // when the message of link 0 with state -1 arrives.
    void drag_grip_to(float x, float y)
    {
        panel().grip().trans_x = x;
        panel().grip().trans_y = y;
        panel().on_linked_value({0, 0, -1});
    }
    std::unique_ptr<panel_owner> owner_;
};

class panel_values : public qvl_registry_test {
};

} // namespace

TEST_F(panel_test, nested_clips_keep_the_content_inside_and_restore_the_outer_box)
{
    draw_frame();
    EXPECT_TRUE(near(pixel(150, 100), rgba(content_red))) << "content inside the panel";
    EXPECT_TRUE(near(pixel(60, 100), rgba(content_red))) << "the clip replaces the outer box for the content";
    EXPECT_TRUE(near(pixel(41, 100), rgba(content_red)));
    EXPECT_FALSE(near(pixel(40, 100), rgba(content_red))) << "one pixel inside the left edge";
    // The bar starts at 11.75 units, pixel 235, and the clip ends one pixel before it, so 233 is
    // the last red column.
    EXPECT_TRUE(near(pixel(233, 100), rgba(content_red)));
    EXPECT_FALSE(near(pixel(234, 100), rgba(content_red))) << "clear of the scroll bar";
    EXPECT_FALSE(near(pixel(150, 40), rgba(content_red))) << "one pixel inside the bottom edge";
    EXPECT_TRUE(near(pixel(300, 220), rgba({0, 0, 1, 1}))) << "the outer box again after the clip";
    EXPECT_TRUE(near(pixel(80, 220), rgba({0, 0, 0, 1})));
}

TEST_F(panel_test, the_scroll_bar_is_ten_pixels_or_a_tenth_of_the_panel_wide)
{
    draw_frame();
    qvl_floatrect bar = panel().scroll_bar().get_box();
    EXPECT_FLOAT_EQ(bar.x2 - bar.x1, 0.5f) << "10 pixels";
    EXPECT_FLOAT_EQ(bar.x1, 11.75f);
    // The smaller of the two widths counts: at 10 units wide a tenth would be 1 unit, so 10 pixels
    // win; at 0.5 units a tenth is 0.05.
    panel().set_bbox(2, 2, 2.5f, 10);
    draw_frame();
    bar = panel().scroll_bar().get_box();
    EXPECT_NEAR(bar.x2 - bar.x1, 0.05f, 1e-6) << "a tenth of the width";
}

TEST_F(panel_test, the_grip_resizes_within_the_reset_width_100_units_and_one_below_the_top)
{
    drag_grip_to(14, 1);
    EXPECT_EQ(panel().get_box().x2, 14);
    EXPECT_EQ(panel().get_box().y1, 1);
    drag_grip_to(5, 1);
    EXPECT_EQ(panel().get_box().x2, 12) << "not narrower than at the reset";
    drag_grip_to(150, -150);
    EXPECT_EQ(panel().get_box().x2, 100);
    EXPECT_EQ(panel().get_box().y1, -100);
    // The top stays at 10, so a grip at 11 is held at 9, while x still follows to 20.
    drag_grip_to(20, 11);
    EXPECT_EQ(panel().get_box().y1, 9) << "one unit below the top";
    panel().on_linked_value({1, 0, -1});
    panel().on_linked_value({0, 0, 0});
    EXPECT_EQ(panel().get_box().x2, 20) << "other links and states change nothing";

    // The box has changed since any earlier frame, so a new one is drawn before the click; the
    // double click then restores the box stored by reset_resizer.
    draw_frame();
    mouse(0, 2, 100, 180); // a double click on the panel
    EXPECT_EQ(panel().get_box().x2, 12);
    EXPECT_EQ(panel().get_box().y1, 2);

    panel().lock_width = true;
    drag_grip_to(30, 4);
    EXPECT_EQ(panel().get_box().x2, 12);
    EXPECT_EQ(panel().get_box().y1, 4);
}

TEST_F(panel_values, the_scroll_position_runs_from_the_top_of_the_range)
{
    qvl_panel panel;
    EXPECT_EQ(panel.get_scroll_position(), (std::pair<float, float>{0, 1}));
    // The qualified call runs the base class's set_value, bypassing any override in the bar. The
    // position is one minus the bar's value, so 0.25 gives 0.75.
    panel.scroll_bar().qvl_widget::set_value(0.25f);
    EXPECT_EQ(panel.get_scroll_position(), (std::pair<float, float>{0.75f, 1}));
}

TEST_F(panel_test, a_panel_narrower_than_the_scroll_bar_clips_all_content)
{
    panel().set_bbox(2, 2, 2.2f, 10); // 4 pixels wide
    draw_frame();
    int red = 0;
    for (int y = 0; y < 240; y += 2) {
        for (int x = 0; x < 340; x += 2)
            red += near(pixel(x, y), rgba(content_red));
    }
    EXPECT_EQ(red, 0);
}
