/*
 * Clicks and drags on an enlarged navigator in a real GUI frame and checks the view rectangle,
 * zoom and offset that result. A holder widget scales the navigator to 200 pixels, so a pixel is
 * 0.005 of the area and expected views follow from mouse positions. Covered are the zoom button,
 * dragged bands, panning, the undo history, the return to the whole area, the drawn rectangle and
 * the matrix for the view.
 */
#include "core/qvl_gldraw.h"
#include "tests/widgets/qvl_gui_frame.h"
#include "widgets/qvl_navigator.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Draws the navigator ten times enlarged: 200 x 200 pixels at the canvas's
// lower-left corner. The buttons lie in the top row, 10 pixels each: undo at
// x 0, redo at 10, then from x 140 left, right, up, down, zoom in, zoom out.
class navigator_holder : public qvl_widget {
public:
    int get_type() const override { return qvl_kind_panel; }
    void draw() override
    {
        // The enlargement is confined to the navigator; without the matching pop it would build up
        // from frame to frame.
        glPushMatrix();
        glScalef(10, 10, 1);
        gl_set_color({0.1f, 0.1f, 0.1f, 1});
        navigator.draw();
        glPopMatrix();
    }

    qvl_navigator navigator;
};

// Centres of the 10 pixel buttons: the top row spans y 190 to 200, and zoom in is the fifth of the
// right-hand group, at x 180 to 190.
const int button_row_y = 195;
const int undo_x = 5;
const int zoom_in_x = 185;

class navigator_test : public qvl_gui_frame_test {
protected:
    void SetUp() override
    {
        qvl_gui_frame_test::SetUp();
        holder_ = std::make_unique<navigator_holder>();
        bring_to_front(holder_.get());
        draw_frame();
    }
    void TearDown() override
    {
        holder_.reset();
        qvl_gui_frame_test::TearDown();
    }

    qvl_navigator& navigator() { return holder_->navigator; }

    void drag(int from_x, int from_y, int to_x, int to_y)
    {
        mouse(0, 0, from_x, from_y);
        mouse(-1, -1, to_x, to_y);
        mouse(0, 1, to_x, to_y);
        draw_frame();
    }

    void expect_view(float x1, float y1, float x2, float y2)
    {
        const qvl_floatrect view = navigator().get_view_rect();
        EXPECT_NEAR(view.x1, x1, 1e-4);
        EXPECT_NEAR(view.y1, y1, 1e-4);
        EXPECT_NEAR(view.x2, x2, 1e-4);
        EXPECT_NEAR(view.y2, y2, 1e-4);
    }

private:
    std::unique_ptr<navigator_holder> holder_;
};

} // namespace

TEST_F(navigator_test, three_clicks_on_zoom_in_narrow_the_view_by_ten_percent_each)
{
    for (int i = 0; i < 3; ++i) {
        click(zoom_in_x, button_row_y);
        draw_frame();
    }
    expect_view(0.244f, 0.244f, 0.756f, 0.756f);
    EXPECT_NEAR(navigator().get_zoom(), 1.953, 1e-3);
    EXPECT_NEAR(navigator().get_offset_x(), -0.375, 1e-6);
}

TEST_F(navigator_test, a_band_zooms_to_its_extent_and_moves_to_its_centre)
{
    struct band_case {
        const char* name;
        int from_x, from_y, to_x, to_y;
        double zoom;
    };
    // The first band is 100 by 50 pixels; the larger side is 0.5 of the area and gives zoom 2. The
    // last is one pixel, 0.005, and counts as 0.01, which limits the zoom to 100.
    const band_case cases[] = {
        {"lower left to upper right", 50, 50, 150, 100, 2},
        {"upper right to lower left", 150, 150, 50, 50, 1},
        {"lower right to upper left", 150, 50, 50, 150, 2},
        {"smaller than one percent", 100, 100, 101, 101, 100},
    };
    for (const band_case& c : cases) {
        SCOPED_TRACE(c.name);
        // The double click restores the whole area first. Otherwise a press inside the view left
        // by the previous case would pan that view instead of starting a band.
        mouse(0, 2, 10, 10);
        drag(c.from_x, c.from_y, c.to_x, c.to_y);
        EXPECT_NEAR(navigator().get_zoom(), c.zoom, 1e-9);
        // Half the sum of the two ends, divided by the 200 pixels of the area.
        const double centre_x = (c.from_x + c.to_x) / 400.0;
        EXPECT_NEAR(navigator().get_offset_x(), centre_x * -1.25 + 0.25, 1e-6);
    }
}

TEST_F(navigator_test, dragging_the_view_rectangle_pans_it_past_the_area_while_its_drawing_stays_inside)
{
    click(zoom_in_x, button_row_y);
    draw_frame();
    // The view is 0.1 to 0.9 before the drag; 100 pixels are 0.5 and 20 pixels are 0.1.
    drag(100, 100, 200, 120); // the view moves by 0.5 right and 0.1 up
    expect_view(0.6f, 0.2f, 1.4f, 1.0f);
    const qvl_floatrect clamped = navigator().get_view_clamped();
    EXPECT_FLOAT_EQ(clamped.x2, 1);
    EXPECT_FLOAT_EQ(clamped.x1, 0.6f);
    EXPECT_NEAR(navigator().get_zoom(), 1.25, 1e-6);
}

TEST_F(navigator_test, the_history_keeps_the_ten_newest_views_and_a_double_click_returns_to_the_whole_area)
{
    // Eleven clicks, each zooming to a one-pixel band at its own place.
    for (int i = 0; i < 11; ++i) {
        // Each click lies 15 pixels right of the last view and so outside it, which makes it a new
        // band rather than a pan.
        click(10 + 15 * i, 20);
        draw_frame();
    }
    expect_view(0.8f, 0.1f, 0.805f, 0.105f);
    EXPECT_NEAR(navigator().get_zoom(), 100, 1e-9);
    // Nine steps back from the eleventh view, at x 160, reach the second, at x 25 or 0.125. The
    // tenth undo changes nothing, because the first view and the whole area have dropped out of
    // the history.
    for (int i = 0; i < 9; ++i)
        click(undo_x, button_row_y);
    expect_view(0.125f, 0.1f, 0.13f, 0.105f);
    click(undo_x, button_row_y);
    expect_view(0.125f, 0.1f, 0.13f, 0.105f);

    mouse(0, 2, 100, 100);
    expect_view(0, 0, 1, 1);
    EXPECT_EQ(navigator().get_zoom(), 1);
    EXPECT_EQ(navigator().get_offset_x(), 0);
    EXPECT_EQ(navigator().get_offset_y(), 0);
}

TEST_F(navigator_test, the_view_rectangle_is_drawn_over_the_navigator_and_apply_view_scales_and_shifts)
{
    // Sampled below the button row before zooming. Afterwards the view covers pixels 20 to 180, so
    // x 100 is inside it and x 10 outside.
    const qvl_rgba before = pixel(20, 100);
    click(zoom_in_x, button_row_y);
    draw_frame();
    EXPECT_FALSE(near(pixel(100, 100), before)) << "inside the view";
    EXPECT_TRUE(near(pixel(10, 100), before)) << "outside the view";

    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    navigator().apply_view();
    GLdouble m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    glPopMatrix();
    // OpenGL stores matrices by column, so m[0] is the x scale and m[12] the x shift. The shift is
    // multiplied by the scale, which holds only if the scaling is applied before the translation;
    // the other order would leave -0.375.
    EXPECT_NEAR(m[0], 1.25, 1e-6);
    EXPECT_NEAR(m[12], 1.25 * -0.375, 1e-6);
}
