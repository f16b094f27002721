/*
 * Plain coordinate arithmetic on rectangles; the functions taking a non-const reference change
 * their first argument, the others return a result.
 */
#include "core/qvl_floatrect.h"

#include <algorithm>

bool rect_overlaps(const qvl_floatrect& r, const qvl_floatrect& o)
{
    // Strict comparisons, so a shared edge counts: 0 to 2 and 2 to 4 overlap.
    return !(r.x1 > o.x2 || o.x1 > r.x2 || r.y1 > o.y2 || o.y1 > r.y2);
}

bool rect_equal(const qvl_floatrect& r, const qvl_floatrect& o)
{
    return r.x1 == o.x1 && r.y1 == o.y1 && r.x2 == o.x2 && r.y2 == o.y2;
}

bool rect_differs(const qvl_floatrect& r, const qvl_floatrect& o)
{
    return !rect_equal(r, o);
}

void rect_scale(qvl_floatrect& r, const qvl_floatrect& o)
{
    r.x1 *= o.x1;
    r.y1 *= o.y1;
    r.x2 *= o.x2;
    r.y2 *= o.y2;
}

// A negative distance grows the rectangle. More than half the width crosses the edges: 0 to 4
// inset by 3 becomes 3 to 1.
void rect_inset(qvl_floatrect& r, float distance)
{
    r.x1 += distance;
    r.x2 -= distance;
    r.y1 += distance;
    r.y2 -= distance;
}

void rect_unite(qvl_floatrect& r, const qvl_floatrect& o)
{
    r.x1 = std::min(o.x1, r.x1);
    r.y1 = std::min(o.y1, r.y1);
    r.x2 = std::max(o.x2, r.x2);
    r.y2 = std::max(o.y2, r.y2);
}

qvl_floatrect rect_union(const qvl_floatrect& r, const qvl_floatrect& o)
{
    qvl_floatrect united = r;
    rect_unite(united, o);
    return united;
}

qvl_floatrect rect_intersection(const qvl_floatrect& r, const qvl_floatrect& o)
{
    // Without this test, rectangles lying apart would give crossed edges.
    if (!rect_overlaps(r, o))
        return qvl_floatrect();
    return {std::max(r.x1, o.x1), std::max(r.y1, o.y1), std::min(r.x2, o.x2), std::min(r.y2, o.y2)};
}
