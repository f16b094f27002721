/*
 * Tests how an area turns a mouse drag into a band and reports it in three scales: pixels,
 * fractions of the area, and GUI units. The fixture puts one area of 100 x 80 pixels in front; the
 * tests send a press, moves and a release, then read the band or the drawn pixels.
 */
#include "core/qvl_gldraw.h"
#include "tests/widgets/qvl_gui_frame.h"
#include "widgets/qvl_draggeablearea.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const qvl_color box_color{0, 0, 0.5f, 1};

class band_area : public qvl_draggeablearea {
public:
    band_area() { set_bbox(0, 0, 5, 4); } // pixels (0, 0)-(100, 80)

    int get_type() const override { return qvl_kind_panel; }
    void draw() override
    {
        gl_set_color(box_color);
        // The switch lets a test draw the same drag with and without the band.
        draw_with_band(show_band);
    }

    bool show_band = true;
};

class draggeablearea_test : public qvl_gui_frame_test {
protected:
    void SetUp() override
    {
        qvl_gui_frame_test::SetUp();
        area_ = std::make_unique<band_area>();
        bring_to_front(area_.get());
        draw_frame();
    }
    void TearDown() override
    {
        area_.reset();
        qvl_gui_frame_test::TearDown();
    }

    band_area& area() { return *area_; }

private:
    std::unique_ptr<band_area> area_;
};

void expect_rect(const qvl_floatrect& seen, const qvl_floatrect& expected)
{
    EXPECT_FLOAT_EQ(seen.x1, expected.x1);
    EXPECT_FLOAT_EQ(seen.y1, expected.y1);
    EXPECT_FLOAT_EQ(seen.x2, expected.x2);
    EXPECT_FLOAT_EQ(seen.y2, expected.y2);
}

} // namespace

TEST_F(draggeablearea_test, a_click_leaves_a_band_of_one_pixel)
{
    click(40, 60);
    EXPECT_FALSE(area().is_dragging());
    expect_rect(area().get_band_pixels(), {40, 60, 41, 61});
    // 40 of 100 and 60 of 80 pixels; the far corner lies one pixel on, at 41 / 100 and 61 / 80. In
    // GUI units of 20 pixels the corners are 2, 3 and 2.05, 3.05.
    expect_rect(area().get_band_fraction(), {0.4f, 0.75f, 0.41f, 0.7625f});
    expect_rect(area().get_band_box(), {2, 3, 2.05f, 3.05f});
}

TEST_F(draggeablearea_test, dragging_left_down_and_outside_keeps_the_corners_unordered)
{
    // The arguments are button, state, x and y: 0, 0 presses, 0, 1 releases, and -1, -1 moves the
    // pointer during the drag.
    mouse(0, 0, 90, 70);
    EXPECT_TRUE(area().is_dragging());
    mouse(-1, -1, 10, 10);
    expect_rect(area().get_band_pixels(), {90, 70, 10, 10});
    expect_rect(area().get_band_fraction(), {0.9f, 0.875f, 0.1f, 0.125f});
    expect_rect(area().get_band_box(), {4.5f, 3.5f, 0.5f, 0.5f});
    mouse(-1, -1, 10, 90);
    // 90 of 80 pixels: the band follows the pointer past the area's edge, so a fraction may exceed
    // 1.
    expect_rect(area().get_band_fraction(), {0.9f, 0.875f, 0.1f, 1.125f});
    mouse(0, 1, 10, 90);
    EXPECT_FALSE(area().is_dragging());
    expect_rect(area().get_band_pixels(), {90, 70, 10, 90});
}

TEST_F(draggeablearea_test, the_band_is_drawn_while_dragging_in_either_direction_unless_asked_not_to)
{
    const qvl_rgba plain = rgba(box_color);
    const struct {
        const char* name;
        int from_x, from_y, to_x, to_y;
    } drags[] = {{"up and right", 20, 20, 60, 60}, {"down and left", 60, 60, 20, 20}};
    for (const auto& d : drags) {
        SCOPED_TRACE(d.name);
        mouse(0, 0, d.from_x, d.from_y);
        mouse(-1, -1, d.to_x, d.to_y);
        area().show_band = true;
        draw_frame();
        EXPECT_FALSE(near(pixel(40, 40), plain)) << "inside the band";
        EXPECT_TRUE(near(pixel(90, 70), plain)) << "outside the band";
        area().show_band = false;
        draw_frame();
        EXPECT_TRUE(near(pixel(40, 40), plain)) << "band not asked for";
        // The band is asked for again only after this release, so its absence then comes from the
        // ended drag.
        mouse(0, 1, d.to_x, d.to_y);
        area().show_band = true;
        draw_frame();
        EXPECT_TRUE(near(pixel(40, 40), plain)) << "after the release";
    }
}
