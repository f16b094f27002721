/*
 * Keeps a panel's box, its scroll bar and its resize grip in step and clips the owner's content.
 * Setting an edge takes the new box as the size to restore and as the smallest width; dragging the
 * grip changes the box within limits and leaves those values alone. Drawing lays out the scroll
 * bar and the grip anew from the current size on screen. Live panels are kept in one shared set,
 * so their screen rectangles can be stored together.
 */
#include "widgets/qvl_panel.h"

#include "core/qvl_gldraw.h"

#include <GL/glew.h>

#include <algorithm>

namespace {

const qvl_color fill_colour{0.1f, 0.1f, 0.1f, 0.95f};
const qvl_color frame_colour{0.5f, 0.5f, 0.5f, 0.95f};
const qvl_color scroll_colour{0.25f, 0.25f, 0.25f, 0.95f};
const float scroll_pixels = 10;
const float scroll_share = 0.1f;
const double max_edge = 100;
const double min_height = 1;
// The clip stops this far short of the right edge, where the scroll bar runs.
const float scroll_clearance_pixels = 5.5f;

} // namespace

std::set<qvl_panel*>& qvl_panel::all_panels()
{
    // Built on first use, so a panel constructed during static initialisation finds the set ready.
    static std::set<qvl_panel*> panels;
    return panels;
}

qvl_panel::qvl_panel()
{
    scrollbar.set_value(1);
    scrollbar.set_page(5, 10);
    all_panels().insert(this);
    resizer.link_to(qvl_ptr<qvl_widget>(this), 0);
}

qvl_panel::~qvl_panel()
{
    // Otherwise store_all_screen_rects would call through a pointer to a destroyed panel.
    all_panels().erase(this);
}

void qvl_panel::set_x2(float x2)
{
    qvl_widget::set_x2(x2);
    reset_resizer();
}

void qvl_panel::set_y2(float y2)
{
    qvl_widget::set_y2(y2);
    reset_resizer();
}

void qvl_panel::reset_resizer()
{
    // The present width becomes the lower limit for drags, so the grip can widen a panel but not
    // make it narrower than its owner set it.
    min_x2 = restore_x2 = box_.x2;
    restore_y1 = box_.y1;
    resizer.set_position(box_.x2, box_.y1);
}

std::pair<float, float> qvl_panel::get_scroll_position() const
{
    const auto [min, max] = scrollbar.get_range();
    const double value = scrollbar.raw_value();
    // Turns the bar's position round: with a range of 0.2 to 0.6 and a value of 0.5 the bar is at
    // 0.4 and the offset is 0.6, with a width of 0.4.
    return {static_cast<float>(1 - (min + (max - min) * value)), static_cast<float>(max - min)};
}

// ---- Screen rectangle and clipping ----

void qvl_panel::store_screen_rect()
{
    copy_screen_rect(saved_screen_rect);
}

void qvl_panel::store_all_screen_rects()
{
    for (qvl_panel* panel : all_panels())
        panel->store_screen_rect();
}

bool qvl_panel::begin_clip()
{
    // There is one saved state per panel, not a stack: a second begin_clip before end_clip on the
    // same panel would overwrite it. Clips of different panels may nest if they are closed in
    // reverse order.
    saved_scissor_on = glIsEnabled(GL_SCISSOR_TEST);
    if (saved_scissor_on)
        glGetIntegerv(GL_SCISSOR_BOX, saved_scissor);
    const qvl_floatrect r = get_screen_rect();
    // glScissor rejects a negative size and keeps the old box, so a panel smaller than its margins
    // gets an empty clip instead.
    const auto size = [](float v) { return std::max(0, static_cast<int>(v)); };
    glEnable(GL_SCISSOR_TEST);
    // A panel from (100, 50) to (300, 250) gives origin (101, 51), width 193 (193.5 cut off) and
    // height 199.
    glScissor(static_cast<int>(r.x1 + 1), static_cast<int>(r.y1 + 1),
              size(r.x2 - scroll_clearance_pixels - r.x1 - 1), size(r.y2 - r.y1 - 1));
    return true;
}

void qvl_panel::end_clip()
{
    if (saved_scissor_on)
        glScissor(saved_scissor[0], saved_scissor[1], saved_scissor[2], saved_scissor[3]);
    else
        glDisable(GL_SCISSOR_TEST);
}

// ---- Mouse and resizing ----

void qvl_panel::on_mouse(qvl_mouseevent& event)
{
    qvl_widget::on_mouse(event);
    if (event.state != qvl_mouse::double_click)
        return;
    // Written straight to the box, as the setters would call reset_resizer between the two edges.
    box_.x2 = static_cast<float>(restore_x2);
    box_.y1 = static_cast<float>(restore_y1);
    resizer.set_position(box_.x2, box_.y1);
}

void qvl_panel::on_linked_value(const qvl_linkmessage& message)
{
    // Id 0 is the one the constructor gave the grip.
    if (message.link_id != 0 || message.state != qvl_mouse::drag)
        return;
    if (!lock_width) {
        double x2 = resizer.trans_x;
        if (x2 > max_edge)
            x2 = max_edge;
        else if (x2 < min_x2)
            x2 = min_x2;
        // Bypasses set_x2, which would make the dragged width the new minimum. The limited value
        // also goes back to the grip, so it cannot run ahead of the edge.
        box_.x2 = static_cast<float>(x2);
        resizer.trans_x = box_.x2;
    }
    if (!lock_height) {
        double y1 = resizer.trans_y;
        // The lower edge moves while the upper one stays: it ends at least 1 unit below box_.y2
        // and no lower than -100.
        if (y1 > box_.y2 - min_height)
            y1 = box_.y2 - min_height;
        else if (y1 < -max_edge)
            y1 = -max_edge;
        box_.y1 = static_cast<float>(y1);
        resizer.trans_y = box_.y1;
    }
}

// ---- Drawing ----

void qvl_panel::draw()
{
    // The matching pop at the end drops the depth steps, so they need not be taken back one by
    // one.
    glPushMatrix();
    draw_shadow();
    glTranslatef(0, 0, qvl_depth_step);
    gl_set_color(fill_colour);
    qvl_widget::draw();
    glTranslatef(0, 0, qvl_depth_step);
    glHint(GL_LINE_SMOOTH_HINT, GL_FASTEST);
    gl_set_color(frame_colour);
    draw_outline();
    const float w = box_.x2 - box_.x1;
    const qvl_floatrect rect = get_screen_rect();
    const float pixels = rect.x2 - rect.x1;
    // Ten pixels in model units, but at most a tenth of the width: a panel 1 unit wide on 200
    // pixels gives 0.05, on 50 pixels 0.1 instead of 0.2.
    const float s = std::min(w / pixels * scroll_pixels, w * scroll_share);
    // Centred on the right edge, so up to 5 pixels reach into the panel; the clip's clearance of
    // 5.5 pixels leaves them free. Recomputed with each drawing because s depends on the size on
    // screen.
    scrollbar.set_bbox(box_.x2 - s / 2, box_.y1 + 2 * s, box_.x2 + s / 2, box_.y2 - s);
    if (show_scrollbar) {
        glTranslatef(0, 0, qvl_depth_step);
        gl_set_color(scroll_colour);
        scrollbar.draw();
    }
    if (!lock_width && !lock_height) {
        resizer.set_bbox(0, 0, s, s);
        glTranslatef(0, 0, qvl_depth_step);
        glPushMatrix();
        gl_set_color(ui_palette[8]);
        // Puts the grip's left side one s inside the edge, so it ends flush with the panel.
        resizer.trans_x = box_.x2 - s;
        resizer.draw();
        glPopMatrix();
    }
    glPopMatrix();
}
