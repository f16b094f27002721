#pragma once
// A rectangle of four floats: left, bottom, right, top by convention; the
// operations never reorder the coordinates.

struct qvl_floatrect {
    float x1 = 0;
    float y1 = 0;
    float x2 = 0;
    float y2 = 0;
};

// Touching edges overlap.
bool rect_overlaps(const qvl_floatrect& r, const qvl_floatrect& o);
// False when any coordinate is not a number.
bool rect_equal(const qvl_floatrect& r, const qvl_floatrect& o);
bool rect_differs(const qvl_floatrect& r, const qvl_floatrect& o);
// Multiplies each coordinate of r by the same coordinate of o.
void rect_scale(qvl_floatrect& r, const qvl_floatrect& o);
void rect_inset(qvl_floatrect& r, float distance);
void rect_unite(qvl_floatrect& r, const qvl_floatrect& o);
qvl_floatrect rect_union(const qvl_floatrect& r, const qvl_floatrect& o);
// All zero when the rectangles do not overlap.
qvl_floatrect rect_intersection(const qvl_floatrect& r, const qvl_floatrect& o);
