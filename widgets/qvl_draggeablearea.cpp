/*
 * Pointer positions are stored as window pixels first, and update_band derives the other two forms
 * from them, so a changed corner needs that call before those are read. A press must come first,
 * since a drag moves only the second corner. Drawing reads just the box units and the dragging
 * flag.
 */
#include "widgets/qvl_draggeablearea.h"

#include "core/qvl_gldraw.h"

namespace {

const qvl_color band_fill{0.3f, 0.3f, 0.3f, 0.3f};
const qvl_color band_outline{0.75f, 0.75f, 0.75f, 1};

} // namespace

void qvl_draggeablearea::on_mouse(qvl_mouseevent& event)
{
    qvl_widget::on_mouse(event);
    const float x = static_cast<float>(event.x);
    const float y = static_cast<float>(event.y);
    switch (event.state) {
    case qvl_mouse::press:
        dragging = true;
        band_pixels = {x, y, x + 1, y + 1};
        update_band();
        break;
    case qvl_mouse::drag:
        band_pixels.x2 = x;
        band_pixels.y2 = y;
        update_band();
        break;
    // The release position is not stored, so the band ends where the last drag left it.
    case qvl_mouse::release:
        dragging = false;
        update_band();
        break;
    default:
        break;
    }
}

void qvl_draggeablearea::update_band()
{
    const qvl_floatrect screen = get_screen_rect();
    const float width = screen.x2 - screen.x1;
    const float height = screen.y2 - screen.y1;
    // With a screen rectangle from x 100 to 300, a pointer at 150 gives 0.25; a box 4 wide then
    // gives 1.0.
    band_fraction = {(band_pixels.x1 - screen.x1) / width, (band_pixels.y1 - screen.y1) / height,
                     (band_pixels.x2 - screen.x1) / width, (band_pixels.y2 - screen.y1) / height};
    const float box_width = box_.x2 - box_.x1;
    const float box_height = box_.y2 - box_.y1;
    band_box = {band_fraction.x1 * box_width, band_fraction.y1 * box_height,
                band_fraction.x2 * box_width, band_fraction.y2 * box_height};
}

void qvl_draggeablearea::draw_band()
{
    if (!dragging)
        return;
    glTranslatef(0, 0, qvl_depth_step);
    gl_set_color(band_fill);
    glRectf(band_box.x1, band_box.y1, band_box.x2, band_box.y2);
    glTranslatef(0, 0, qvl_depth_step);
    gl_set_color(band_outline);
    outline_rect(band_box);
    // Takes back both steps, so that later drawing keeps its depth.
    glTranslatef(0, 0, -2 * qvl_depth_step);
}

void qvl_draggeablearea::outline_rect(const qvl_floatrect& r)
{
    glBegin(GL_LINE_LOOP);
    glVertex2f(r.x1, r.y1);
    glVertex2f(r.x1, r.y2);
    glVertex2f(r.x2, r.y2);
    glVertex2f(r.x2, r.y1);
    glEnd();
}

void qvl_draggeablearea::draw_with_band(bool with_band)
{
    qvl_widget::draw();
    if (with_band)
        draw_band();
}
