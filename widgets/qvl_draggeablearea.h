#pragma once
// A widget that turns a mouse drag inside it into a rubber band. While the
// button is held it keeps the band's corners in window pixels, as fractions
// of its screen rectangle and in units of its own box (from the box's
// lower-left corner), and it can draw the band over its content. Derived
// classes (the navigator, the keystone editor) read the band in their own
// release handling, after calling this on_mouse; the band survives the
// release until the next press. The corners are not ordered: dragging
// leftwards or downwards gives x2 < x1 or y2 < y1.
#include "widgets/qvl_widget.h"

class qvl_draggeablearea : public qvl_widget {
public:
    qvl_draggeablearea() = default;
    ~qvl_draggeablearea() override = default;

    // The widget's handling, then: a press starts a one-pixel band at the
    // pointer, a drag moves its second corner, a release ends the drag.
    void on_mouse(qvl_mouseevent& event) override;

    // Recomputes the fractions and box units from the pixel corners.
    void update_band();
    // The band in grey over the content while dragging; nothing otherwise.
    void draw_band();
    // The widget's own drawing, then the band when asked for.
    void draw_with_band(bool with_band);

    bool is_dragging() const { return dragging; }
    const qvl_floatrect& get_band_pixels() const { return band_pixels; }
    const qvl_floatrect& get_band_fraction() const { return band_fraction; }
    const qvl_floatrect& get_band_box() const { return band_box; }

protected:
    bool dragging = false;
    qvl_floatrect band_pixels;
    qvl_floatrect band_fraction;
    qvl_floatrect band_box;
};
