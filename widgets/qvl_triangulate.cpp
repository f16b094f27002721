/*
 * Cuts an outline into triangles by removing one ear at a time from a list of point indices.
 * polygon_area settles the direction in which the list is filled, triangulate_snip tests a
 * candidate corner, and triangulate_polygon emits the corners it accepts.
 */
#include "widgets/qvl_triangulate.h"

#include <cstddef>

namespace {

const float ear_epsilon = 1e-10f;

// (s x t) of the vectors s and t.
float cross(float sx, float sy, float tx, float ty)
{
    return sx * ty - sy * tx;
}

} // namespace

float polygon_area(const std::vector<qvl_point2f>& outline)
{
    const size_t n = outline.size();
    float area = 0;
    // Sums over the edges, with p one point behind q and starting at the last. A counter-clockwise
    // unit square sums to 2 and returns 1.
    for (size_t p = n - 1, q = 0; q < n; p = q++)
        area += outline[p].x * outline[q].y - outline[q].x * outline[p].y;
    return area * 0.5f;
}

bool point_in_triangle(float ax, float ay, float bx, float by, float cx, float cy, float qx, float qy)
{
    return cross(cx - bx, cy - by, qx - bx, qy - by) >= 0 &&
           cross(ax - cx, ay - cy, qx - cx, qy - cy) >= 0 &&
           cross(bx - ax, by - ay, qx - ax, qy - ay) >= 0;
}

bool triangulate_snip(const std::vector<qvl_point2f>& outline, int u, int v, int w, int n,
                      const std::vector<int>& indices)
{
    const qvl_point2f& a = outline[static_cast<size_t>(indices[static_cast<size_t>(u)])];
    const qvl_point2f& b = outline[static_cast<size_t>(indices[static_cast<size_t>(v)])];
    const qvl_point2f& c = outline[static_cast<size_t>(indices[static_cast<size_t>(w)])];
    // This is twice the signed area of a, b, c; reflex and collinear corners fall below the limit.
    if ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) < ear_epsilon)
        return false;
    for (int p = 0; p < n; ++p) {
        if (p == u || p == v || p == w)
            continue;
        const qvl_point2f& q = outline[static_cast<size_t>(indices[static_cast<size_t>(p)])];
        if (point_in_triangle(a.x, a.y, b.x, b.y, c.x, c.y, q.x, q.y))
            return false;
    }
    return true;
}

bool triangulate_polygon(const std::vector<qvl_point2f>& outline, std::vector<qvl_point2f>& result)
{
    const int n = static_cast<int>(outline.size());
    if (n < 3)
        return false;
    // The walk is always counter-clockwise.
    std::vector<int> indices(static_cast<size_t>(n));
    const bool counter_clockwise = polygon_area(outline) > 0;
    for (int i = 0; i < n; ++i)
        indices[static_cast<size_t>(i)] = counter_clockwise ? i : n - 1 - i;

    int remaining = n;
    // Two laps without a cut end the search instead of looping forever: a square starts with 8
    // tries and gets 6 after its first cut. Triangles appended before a failure stay in the
    // result.
    int budget = 2 * remaining;
    for (int v = remaining - 1; remaining > 2;) {
        if (budget <= 0)
            return false;
        --budget;
        // Each try moves one corner on; with 4 points the first is u = 3, v = 0, w = 1.
        int u = v < remaining ? v : 0;
        v = u + 1 < remaining ? u + 1 : 0;
        const int w = v + 1 < remaining ? v + 1 : 0;
        if (!triangulate_snip(outline, u, v, w, remaining, indices))
            continue;
        for (int corner : {u, v, w})
            result.push_back(outline[static_cast<size_t>(indices[static_cast<size_t>(corner)])]);
        indices.erase(indices.begin() + v);
        --remaining;
        budget = 2 * remaining;
    }
    return true;
}
