/*
 * Checks that an outline is cut into triangles, given as a flat list of corners with three entries
 * per triangle. The main test compares exact corner order, so a change in the order of cutting
 * fails it even if the area covered is the same. The others cover appending to a filled result, an
 * outline that cannot be finished, and the signed area and point tests.
 */
#include "widgets/qvl_triangulate.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using outline = std::vector<qvl_point2f>;

struct triangulation_case {
    const char* name;
    outline points;
    bool done;
    outline triangles;
};

} // namespace

TEST(triangulate, outlines_give_their_triangles_in_order)
{
    const outline square_ccw{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Read backwards this is square_ccw point for point, which is why both windings are expected
    // to give the same triangles in the same order.
    const outline square_cw{{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    const outline square_triangles{{0, 1}, {0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}};
    // An outline of n points gives n - 2 triangles: 6 entries for the square and 9 for the concave
    // outline, whose three triangles of area 1 add up to its area of 3. Outlines that fail here
    // leave the result empty.
    const triangulation_case cases[] = {
        {"counter-clockwise square", square_ccw, true, square_triangles},
        {"clockwise square", square_cw, true, square_triangles},
        {"concave outline", {{0, 0}, {2, 0}, {2, 2}, {1, 1}, {0, 2}}, true,
         {{2, 0}, {2, 2}, {1, 1}, {1, 1}, {0, 2}, {0, 0}, {0, 0}, {2, 0}, {1, 1}}},
        {"three collinear points", {{0, 0}, {1, 1}, {2, 2}}, false, {}},
        {"two points", {{0, 0}, {1, 0}}, false, {}},
        {"no point", {}, false, {}},
    };
    for (const triangulation_case& c : cases) {
        SCOPED_TRACE(c.name);
        outline result;
        EXPECT_EQ(triangulate_polygon(c.points, result), c.done);
        EXPECT_EQ(result, c.triangles);
    }
}

// Triangles are appended, so a caller can collect several outlines in one list and has to clear it
// to start afresh.
TEST(triangulate, earlier_entries_of_the_result_stay_in_front)
{
    outline result{{7, 7}, {8, 8}};
    ASSERT_TRUE(triangulate_polygon({{0, 0}, {1, 0}, {0, 1}}, result));
    EXPECT_EQ(result, (outline{{7, 7}, {8, 8}, {0, 1}, {0, 0}, {1, 0}}));
}

TEST(triangulate, a_self_crossing_outline_stops_with_the_triangles_found_so_far)
{
    // A bow tie: its two halves wind in opposite directions.
    outline result;
    EXPECT_FALSE(triangulate_polygon({{0, 0}, {2, 2}, {2, 0}, {0, 2}, {1, 3}}, result));
    // The number of triangles is left open; what counts is that a failure leaves no partial
    // triangle. Callers must go by the returned bool, since the list may hold entries after a
    // failure.
    EXPECT_EQ(result.size() % 3, 0u);
}

TEST(triangulate, area_and_point_tests)
{
    EXPECT_FLOAT_EQ(polygon_area({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), 1);
    // The sign tells the winding: positive for counter-clockwise, negative for clockwise.
    EXPECT_FLOAT_EQ(polygon_area({{0, 1}, {1, 1}, {1, 0}, {0, 0}}), -1);
    EXPECT_FLOAT_EQ(polygon_area({}), 0);
    // The arguments are the three corners, then the point. The long edge is x + y = 1, so (0.5,
    // 0.5) lies on it and counts as inside, while (0.6, 0.6) with a sum of 1.2 is outside.
    EXPECT_TRUE(point_in_triangle(0, 0, 1, 0, 0, 1, 0.5f, 0.5f)) << "on an edge";
    EXPECT_TRUE(point_in_triangle(0, 0, 1, 0, 0, 1, 0, 0)) << "on a corner";
    EXPECT_FALSE(point_in_triangle(0, 0, 1, 0, 0, 1, 0.6f, 0.6f));
}
