/*
 * Tests rectangle arithmetic on four coordinates: intersection, comparison, inset, union and
 * scaling.
 */
#include "core/qvl_floatrect.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void expect_rect(const qvl_floatrect& r, float x1, float y1, float x2, float y2)
{
    EXPECT_FLOAT_EQ(r.x1, x1);
    EXPECT_FLOAT_EQ(r.y1, y1);
    EXPECT_FLOAT_EQ(r.x2, x2);
    EXPECT_FLOAT_EQ(r.y2, y2);
}

} // namespace

TEST(floatrect, intersection_of_touching_overlapping_and_apart_rectangles)
{
    // A shared edge gives a rectangle of no width at x = 1; rectangles that lie apart give four
    // zeros.
    expect_rect(rect_intersection({0, 0, 1, 1}, {1, 0, 2, 1}), 1, 0, 1, 1);
    expect_rect(rect_intersection({0, 0, 2, 2}, {1, 1, 3, 3}), 1, 1, 2, 2);
    expect_rect(rect_intersection({0, 0, 1, 1}, {2, 2, 3, 3}), 0, 0, 0, 0);
}

TEST(floatrect, not_a_number_makes_rectangles_differ)
{
    const qvl_floatrect a{0, 0, 1, 1};
    // NaN equals nothing, itself included, so b is not even equal to b.
    const qvl_floatrect b{0, 0, 1, std::nanf("")};
    EXPECT_TRUE(rect_differs(a, b));
    EXPECT_FALSE(rect_equal(b, b));
    EXPECT_TRUE(rect_equal(a, a));
}

TEST(floatrect, inset_union_and_scale_keep_coordinate_order_as_given)
{
    qvl_floatrect r{0, 0, 1, 4};
    // Taking 0.75 from both sides of a width of 1 makes the x coordinates cross, 0.75 and 0.25;
    // they are neither swapped nor limited.
    rect_inset(r, 0.75f);
    expect_rect(r, 0.75f, 0.75f, 0.25f, 3.25f);
    expect_rect(rect_union({0, 0, 1, 1}, {2, -1, 3, 0.5f}), 0, -1, 3, 1);
    qvl_floatrect s{1, 2, 3, 4};
    rect_scale(s, {2, 0.5f, 1, 0});
    expect_rect(s, 2, 1, 3, 0);
}
