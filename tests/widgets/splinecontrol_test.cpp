/*
 * Checks a spline curve as a function and as something to draw and edit. curve_holder shows it on
 * 200 x 200 pixels, so a pixel divided by 200 is a curve coordinate. Mouse events then insert or
 * move points, and evaluate() is compared before and after. Because evaluate() remembers results,
 * several tests ask for an x first and change a point afterwards, which an outdated memo would not
 * survive. The rest covers repeat modes, XML and the lifetime of the display list.
 */
#include "core/qvl_gldraw.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/widgets/qvl_gui_frame.h"
#include "tests/widgets/qvl_test_widget.h"
#include "widgets/qvl_splinecontrol.h"

#include <gtest/gtest.h>
#include <tinyxml.h>
#include <wx/tokenzr.h>

#include <memory>
#include <vector>

namespace {

using points = std::vector<wxRealPoint>;

// Draws the curve on a black box 200 x 200 pixels large at the canvas's
// lower-left corner.
class curve_holder : public qvl_widget {
public:
    curve_holder() { curve.set_bbox(0, 0, 10, 10); }
    int get_type() const override { return qvl_kind_panel; }
    void draw() override
    {
        gl_set_color({0, 0, 0, 1});
        curve.draw_curve(active);
    }

    qvl_splinecontrol curve;
    // Handed to draw_curve on each frame; the drag test switches it on before drawing.
    bool active = false;
};

class splinecontrol_test : public qvl_gui_frame_test {
protected:
    void SetUp() override
    {
        qvl_gui_frame_test::SetUp();
        holder_ = std::make_unique<curve_holder>();
        bring_to_front(holder_.get());
    }
    void TearDown() override
    {
        holder_.reset();
        qvl_gui_frame_test::TearDown();
    }

    qvl_splinecontrol& curve() { return holder_->curve; }
    curve_holder& holder() { return *holder_; }

private:
    std::unique_ptr<curve_holder> holder_;
};

std::vector<float> xs(const qvl_splinecontrol& curve)
{
    std::vector<float> result;
    for (size_t i = 0; i < curve.point_count(); ++i)
        result.push_back(curve.point(i).trans_x);
    return result;
}

} // namespace

// Mode 0 holds the end values, mode 1 repeats the x range, and mode 2 runs it forwards and
// backwards in turn. The second table compares the curve with itself at the x it should fold to,
// which works without knowing the spline's exact values.
TEST_F(splinecontrol_test, curve_values_by_repeat_mode)
{
    const points default_points{{0, 0}, {0.25, 0.25}, {0.5, 0.5}, {0.75, 0.75}, {1, 1}};
    const points range_02_06{{0.2, 0.1}, {0.3, 0.7}, {0.4, 0.2}, {0.5, 0.9}, {0.6, 0.4}};
    const points range_0_1{{0, 0.1}, {0.25, 0.7}, {0.5, 0.2}, {0.75, 0.9}, {1, 0.4}};
    // A range of no width could not be folded by repeating, so this case needs its own rule in
    // both modes tried here.
    const points equal_ends{{0.5, 0.2}, {0.5, 0.4}, {0.5, 0.9}};
    const struct {
        const char* name;
        points curve;
        int mode;
        double x;
        double value;
    } values[] = {
        {"default middle", default_points, 0, 0.3, 0.3},
        {"default first segment bends", default_points, 0, 0.1, 0.082},
        {"clamped below", default_points, 0, -1, 0},
        {"clamped above", default_points, 0, 2, 1},
        // Equal end x: every x gives the curve at the mean of the y values
        // (0.5), which is the middle point.
        {"equal ends", equal_ends, 0, 0.1, 0.4},
        {"equal ends far out", equal_ends, 1, 7, 0.4},
    };
    for (const auto& c : values) {
        SCOPED_TRACE(c.name);
        curve().set_points(c.curve, c.mode);
        EXPECT_NEAR(curve().evaluate(c.x), c.value, 1e-3);
    }
    const struct {
        const char* name;
        points curve;
        int mode;
        double x;
        double same_as_x;
    } repeats[] = {
        {"repeat", range_02_06, 1, 0.7, 0.3},
        {"ping-pong after", range_0_1, 2, 1.25, 0.75},
        {"ping-pong before", range_0_1, 2, -0.25, 0.25},
    };
    for (const auto& c : repeats) {
        SCOPED_TRACE(c.name);
        curve().set_points(c.curve, c.mode);
        EXPECT_NEAR(curve().evaluate(c.x), curve().evaluate(c.same_as_x), 1e-6);
        // Makes sure the curve is not flat there; on a flat stretch the equality above would hold
        // for any folding.
        EXPECT_NE(curve().evaluate(c.x), curve().evaluate(c.x + 0.05));
    }
}

TEST_F(splinecontrol_test, the_curve_is_yellow_inside_its_x_range_and_white_outside)
{
    // A flat curve at y = 0.5025 (pixel row 100.5) from x 0 to 0.8.
    curve().set_points({{0, 0.5025}, {0.1, 0.5025}, {0.8, 0.5025}}, 0);
    draw_frame();
    // x 0.8 ends at pixel 160, so column 80 lies inside the range and column 180 outside it. Row
    // 100 is hit at its centre, 0.5025 * 200 = 100.5.
    const qvl_rgba inside = pixel(80, 100);
    const qvl_rgba outside = pixel(180, 100);
    EXPECT_GT(inside[0], 200);
    EXPECT_GT(inside[1], 200);
    EXPECT_LT(inside[2], 60);
    EXPECT_GT(outside[0], 200);
    EXPECT_GT(outside[2], 200);
    EXPECT_TRUE(near(pixel(80, 60), (qvl_rgba{0, 0, 0, 255})));
    // The middle point was given at 0.1 and has moved to 0.4, halfway between the ends; its y is
    // not affected.
    EXPECT_EQ(xs(curve()), (std::vector<float>{0, 0.4f, 0.8f})) << "inner points evenly spaced";
    // Drawing brings the curve up to date.
    EXPECT_FALSE(curve().is_dirty());
}

TEST_F(splinecontrol_test, a_double_click_between_two_points_inserts_one_there)
{
    curve().set_points({{0.2, 0.2}, {0.4, 0.4}, {0.6, 0.6}, {0.8, 0.8}}, 0);
    draw_frame();
    // Pixel 20 is x 0.1 and pixel 190 is x 0.95, both outside the points from 0.2 to 0.8, so
    // neither double-click may extend the curve.
    mouse(0, 2, 20, 100); // left of the first point
    mouse(0, 2, 190, 100); // right of the last point
    EXPECT_EQ(curve().point_count(), 4u);
    // Gives the point (100 / 200, 150 / 200) = (0.5, 0.75). It takes index 2 and moves the old
    // third point up, which keeps the points ordered by x.
    mouse(0, 2, 100, 150); // between points 2 and 3
    ASSERT_EQ(curve().point_count(), 5u);
    EXPECT_FLOAT_EQ(curve().point(2).trans_x, 0.5f);
    EXPECT_FLOAT_EQ(curve().point(2).trans_y, 0.75f);
    EXPECT_TRUE(curve().is_dirty());
}

TEST_F(splinecontrol_test, dragging_a_point_changes_the_curve_and_tells_the_owner)
{
    qvl_test_widget owner;
    curve().link_to(qvl_ptr<qvl_widget>(&owner), 7);
    holder().active = true;
    draw_frame();
    // Fills the memo for 0.5 before the drag, so the later comparison fails if moving a point does
    // not discard remembered values.
    const double before = curve().evaluate(0.5);
    // Point 3 at (0.5, 0.5): pixel (100, 100).
    mouse(0, 0, 100, 100);
    mouse(-1, -1, 100, 140);
    mouse(0, 1, 100, 140);
    // 140 / 200 = 0.7. The curve passes through its inner points, so evaluating at the point's x
    // gives the same number.
    EXPECT_NEAR(curve().point(2).trans_y, 0.7, 1e-6);
    EXPECT_NEAR(curve().evaluate(0.5), 0.7, 1e-6);
    EXPECT_NE(curve().evaluate(0.5), before);
    bool changed = false;
    // Looks through all messages, since the drag may send others besides the change of the curve.
    for (const qvl_linkmessage& m : owner.links)
        changed = changed || (m.link_id == 7 && m.state == qvl_splinecontrol::curve_changed_state);
    EXPECT_TRUE(changed);
    // The owner is local and is destroyed before the fixture's curve, so the link is cut first.
    curve().link_to(qvl_ptr<qvl_widget>(), -33);
}

TEST_F(splinecontrol_test, a_point_changed_through_its_address_changes_values_seen_before)
{
    const double before = curve().evaluate(0.3);
    EXPECT_NEAR(before, 0.3, 1e-6);
    // Addresses count points from 1, so "2" is point(1). What comes back is a widget whose value
    // is that point's y; writing to it must discard remembered curve values just as a drag does.
    wxStringTokenizer tokens("2/yposition", "/");
    const qvl_ptr<qvl_widget> y = curve().resolve_pivot_address(tokens);
    ASSERT_TRUE(y);
    y->set_value(0.9f);
    EXPECT_FLOAT_EQ(curve().point(1).trans_y, 0.9f);
    EXPECT_GT(curve().evaluate(0.3), before + 0.1);
    // The default curve has five points. A number past the end, or a token that is no number,
    // gives a null pointer rather than some other point.
    wxStringTokenizer beyond("6/yposition", "/");
    EXPECT_FALSE(curve().resolve_pivot_address(beyond));
    wxStringTokenizer no_number("two/yposition", "/");
    EXPECT_FALSE(curve().resolve_pivot_address(no_number));
}

TEST_F(splinecontrol_test, the_memo_stays_bounded)
{
    // Every x is new, so the loop asks for three times as many values as the memo may hold.
    // Afterwards the memo must be neither over its limit nor empty, and values must still be
    // right.
    for (int i = 0; i < 3 * static_cast<int>(qvl_splinecontrol::memo_capacity); ++i)
        curve().evaluate(i * 1e-5);
    EXPECT_LE(curve().memo_size(), qvl_splinecontrol::memo_capacity);
    EXPECT_GT(curve().memo_size(), 0u);
    EXPECT_NEAR(curve().evaluate(0.3), 0.3, 1e-6);
}

TEST_F(splinecontrol_test, a_curve_loads_its_points_and_keeps_them_when_a_file_has_none)
{
    TiXmlElement owner("Owner");
    qvl_splinecontrol saved;
    saved.set_points({{0, 0.1}, {0.5, 0.6}, {1, 0.3}}, 0);
    saved.save_xml(owner);
    // Reads from the element that contains the curve's own element, the same one save_xml wrote
    // into.
    curve().load_xml(&owner, 0);
    ASSERT_EQ(curve().point_count(), 3u);
    EXPECT_FLOAT_EQ(curve().point(1).trans_y, 0.6f);

    const struct {
        const char* name;
        const char* xml;
    } keeping[] = {{"no curve", "<Owner/>"}, {"curve without points", "<Owner><SplineCurve/></Owner>"}};
    // Both rows rely on the three points loaded above. A file without points must not replace them
    // by an empty curve or the default one.
    for (const auto& k : keeping) {
        SCOPED_TRACE(k.name);
        TiXmlDocument document;
        document.Parse(k.xml);
        curve().load_xml(document.RootElement(), 0);
        EXPECT_EQ(curve().point_count(), 3u);
        EXPECT_NEAR(curve().evaluate(0.5), 0.6, 1e-6);
    }
}

TEST_F(splinecontrol_test, new_points_give_back_the_old_display_list)
{
    std::vector<GLuint> names;
    // Replaces the points again and again and notes the list name each time. If old lists were
    // kept, up to 1000 of them could still exist at the end.
    for (int i = 0; i < 1000; ++i) {
        curve().set_points({{0, 0}, {1, 1}}, 0);
        names.push_back(curve().get_display_list());
    }
    int alive = 0;
    for (GLuint name : names)
        alive += glIsList(name) ? 1 : 0;
    EXPECT_LE(alive, 1);
    // The next frame has to build a valid list for the new points, so giving back the old one must
    // not leave the curve with a dead name.
    draw_frame();
    EXPECT_TRUE(glIsList(curve().get_display_list()));
}
