#pragma once
// Cutting a simple polygon (also a concave one) into triangles by ear
// clipping, so that any outline can be filled with triangle primitives.
// Points are in a y-up frame: a counter-clockwise outline has a positive area.
// The last point of an outline connects back to the first.
#include <vector>

struct qvl_point2f {
    float x = 0;
    float y = 0;
};

inline bool operator==(const qvl_point2f& a, const qvl_point2f& b)
{
    return a.x == b.x && a.y == b.y;
}

// The signed area; 0 for an empty outline.
float polygon_area(const std::vector<qvl_point2f>& outline);

// Whether (qx, qy) lies inside the counter-clockwise triangle a, b, c; a point
// on an edge or a corner counts as inside.
bool point_in_triangle(float ax, float ay, float bx, float by, float cx, float cy, float qx, float qy);

// Whether the corner at position v of the index list (with its neighbours at
// u and w, n entries remaining) is an ear: convex, and no other remaining
// point inside it.
bool triangulate_snip(const std::vector<qvl_point2f>& outline, int u, int v, int w, int n,
                      const std::vector<int>& indices);

// Appends three points per triangle to the result (which keeps its earlier
// entries); false when the outline has fewer than three points or could not
// be cut up completely (not simple, or degenerate).
bool triangulate_polygon(const std::vector<qvl_point2f>& outline, std::vector<qvl_point2f>& result);
