/*
 * Turns mouse input and button releases into a chosen part of the unit square, and that part into
 * a zoom and offset which the owner applies to its own content. A press either grabs the marked
 * view or starts a rubber band in the base class; drags and the release then follow the same
 * choice. Changes go to view_rect, and update_view derives the clamped rectangle, the screen
 * rectangle, the zoom and the offsets from it, so it has to run after view_rect changes. The next
 * press is tested against the screen rectangle derived there. History entries hold the derived
 * values along with view_rect.
 */
#include "widgets/qvl_navigator.h"

#include "core/qvl_gldraw.h"
#include "core/qvl_scissor_guard.h"
#include "widgets/qvl_gltext.h"

#include <wx/intl.h>

#include <algorithm>

namespace {

const double button_step_fraction = 0.1;
// At a lower limit of 1, a view larger than the whole area does not shrink the content; the upper
// limit also bounds the zoom of a band without extent.
const double zoom_min = 1;
const double zoom_max = 100;
const unsigned label_size = 11;
const int label_margin = 5;
const float button_pixels = 10;
// Six buttons of 10 pixels fill this distance exactly, so the row ends at the right edge.
const float right_buttons_from_edge = 60;

const qvl_color overview_tint{1, 1, 1, 0.3f};
// The label lies on a dark band across the overview's bottom, so that it
// reads over any picture.
const qvl_color label_color{0.95f, 0.95f, 0.95f, 1};
const qvl_color label_backing{0, 0, 0, 0.65f};
const qvl_color view_fill{0, 0, 0.3f, 0.3f};
const qvl_color view_outline{0, 0, 0.8f, 0.8f};
// Alpha 0: with the whole area in view only the grey outline is meant to show.
const qvl_color full_view_fill{0, 0, 0, 0};
const qvl_color full_view_outline{0.8f, 0.8f, 0.8f, 0.8f};
const qvl_color button_color{0.35f, 0.35f, 0.35f, 0.5f};

float unit_clamped(float v)
{
    return static_cast<float>(std::clamp(static_cast<double>(v), 0.0, 1.0));
}

// The ends may come in either order, and both count as inside.
bool inside_span(float v, float a, float b)
{
    return v >= std::min(a, b) && v <= std::max(a, b);
}

} // namespace

qvl_navigator::qvl_navigator()
{
    arrow_right.set_direction(qvl_arrowbutton::right);
    arrow_left.set_direction(qvl_arrowbutton::left);
    arrow_up.set_direction(qvl_arrowbutton::up);
    arrow_down.set_direction(qvl_arrowbutton::down);
    set_label(_("Drag:Zoom Click:Full"));
    // Gives the members their starting view and puts it into the history, so the first entry is
    // the whole area.
    reset_view();
    const qvl_ptr<qvl_widget> self(this);
    redo_button.link_to(self, link_redo);
    undo_button.link_to(self, link_undo);
    zoom_in_button.link_to(self, link_zoom_in);
    zoom_out_button.link_to(self, link_zoom_out);
    arrow_right.link_to(self, link_right);
    arrow_left.link_to(self, link_left);
    arrow_up.link_to(self, link_up);
    arrow_down.link_to(self, link_down);
}

// ---- View ----

void qvl_navigator::apply_view() const
{
    // GL applies the call nearest the drawing first, so a point p ends up at zoom * (p + offset).
    // Swapping the two calls would leave the offset unscaled.
    glScaled(zoom, zoom, 1);
    glTranslated(offset_x, offset_y, 0);
}

void qvl_navigator::reset_view()
{
    // Sets the derived values directly instead of through update_view: zoom 1 and zero offsets
    // make apply_view an identity transform.
    view_rect = view_clamped = full_rect = {0, 0, 1, 1};
    view_screen_rect = {};
    offset_x = offset_y = 0;
    zoom = 1;
    record_view();
}

void qvl_navigator::update_view()
{
    // Only the drawn rectangle is cut to the unit square. view_rect keeps its true edges, so a
    // view pushed over the border keeps its size and comes back whole.
    view_clamped = {unit_clamped(view_rect.x1), unit_clamped(view_rect.y1), unit_clamped(view_rect.x2),
                    unit_clamped(view_rect.y2)};
    const qvl_floatrect screen = get_screen_rect();
    const float width = screen.x2 - screen.x1;
    const float height = screen.y2 - screen.y1;
    // Maps fractions of the area to canvas pixels: on a navigator from x 100 to 300, a left edge
    // of 0.25 lies at 150. press compares the mouse with these values.
    view_screen_rect = {screen.x1 + view_clamped.x1 * width, screen.y1 + view_clamped.y1 * height,
                        screen.x1 + view_clamped.x2 * width, screen.y1 + view_clamped.y2 * height};
    // The longer side decides, so that both sides fit. A view from 0.25 to 0.75 in x and no taller
    // than 0.5 gives zoom 2. A band without extent gives 1 / 0, which is infinity in floating
    // point and is clamped to 100.
    const double largest = std::max(view_rect.x2 - view_rect.x1, view_rect.y2 - view_rect.y1);
    zoom = std::clamp(1 / largest, zoom_min, zoom_max);
    // Minus the view's centre times 1.25, plus 0.25: a centre of 0.5 gives -0.375. The cast makes
    // the sum run in double precision.
    offset_x = (static_cast<double>(view_rect.x1) + view_rect.x2) * -0.5 * 1.25 + 0.25;
    offset_y = (static_cast<double>(view_rect.y1) + view_rect.y2) * -0.5 * 1.25 + 0.25;
}

void qvl_navigator::record_view()
{
    push_state(qvl_ptr<qvl_widget>(this));
}

t_qvl_navigator_undo_struct qvl_navigator::get_state()
{
    // The order must match the fields of the struct: several neighbours share a type, so a swapped
    // pair would still compile. As the derived values are stored too, restoring an entry needs no
    // update_view.
    return {view_rect, view_clamped, full_rect, view_screen_rect, offset_x, offset_y, zoom};
}

void qvl_navigator::set_state(t_qvl_navigator_undo_struct state)
{
    view_rect = state.view_rect;
    view_clamped = state.view_clamped;
    full_rect = state.full_rect;
    view_screen_rect = state.view_screen_rect;
    offset_x = state.offset_x;
    offset_y = state.offset_y;
    zoom = state.zoom;
}

// ---- Mouse and buttons ----

void qvl_navigator::on_mouse(qvl_mouseevent& event)
{
    switch (event.state) {
    case qvl_mouse::press:
        press(event);
        break;
    case qvl_mouse::drag:
        // Set by the press and kept for the whole gesture, so a pan goes on even when the pointer
        // leaves the marked rectangle.
        if (moving_view)
            move_view(event);
        else
            qvl_draggeablearea::on_mouse(event);
        break;
    case qvl_mouse::release:
        // After a pan view_rect is already up to date; only a rubber band still has to become the
        // view. It is read before the base class gets the release.
        if (!moving_view) {
            view_rect = band_box;
            update_view();
        }
        // One entry for the whole gesture; the steps of a pan in between are not recorded.
        record_view();
        qvl_draggeablearea::on_mouse(event);
        break;
    case qvl_mouse::double_click:
        reset_view();
        qvl_draggeablearea::on_mouse(event);
        break;
    default:
        qvl_draggeablearea::on_mouse(event);
        break;
    }
}

void qvl_navigator::shift_view(double dx1, double dy1, double dx2, double dy2)
{
    // Adding a double to a float edge computes in double, and the sum is rounded to float once.
    // Equal amounts on both edges pan, opposite amounts zoom about the centre.
    view_rect = {static_cast<float>(view_rect.x1 + dx1), static_cast<float>(view_rect.y1 + dy1),
                 static_cast<float>(view_rect.x2 + dx2), static_cast<float>(view_rect.y2 + dy2)};
}

void qvl_navigator::press(qvl_mouseevent& event)
{
    const float x = static_cast<float>(event.x);
    const float y = static_cast<float>(event.y);
    // Tests the rectangle as last derived, in canvas pixels, the unit of the event.
    moving_view = inside_span(x, view_screen_rect.x1, view_screen_rect.x2) &&
                  inside_span(y, view_screen_rect.y1, view_screen_rect.y2);
    if (!moving_view) {
        // Outside the marked view the base class takes the gesture and builds band_box from it. A
        // press inside is kept from it, as are the drags that follow.
        qvl_draggeablearea::on_mouse(event);
        return;
    }
    press_x = event.x;
    press_y = event.y;
}

void qvl_navigator::move_view(const qvl_mouseevent& event)
{
    const qvl_floatrect screen = get_screen_rect();
    // Earlier position minus the new one, subtracted again below, so the view follows the pointer.
    // On a navigator 200 pixels wide, a move from 100 to 120 gives dx = -0.1, and a left edge of
    // 0.2 goes to 0.3.
    const float dx = static_cast<float>(press_x - event.x) / (screen.x2 - screen.x1);
    const float dy = static_cast<float>(press_y - event.y) / (screen.y2 - screen.y1);
    view_rect.x1 -= dx;
    view_rect.x2 -= dx;
    view_rect.y1 -= dy;
    view_rect.y2 -= dy;
    update_view();
    // The next drag is measured from here, because view_rect already contains this step. Without
    // it the same distance would be added again with each event.
    press_x = event.x;
    press_y = event.y;
}

void qvl_navigator::on_linked_value(const qvl_linkmessage& message)
{
    // Buttons report other mouse states too; acting on the release alone makes one step of one
    // click.
    if (message.state != qvl_mouse::release)
        return;
    const double w = static_cast<double>(view_rect.x2) - view_rect.x1;
    const double h = static_cast<double>(view_rect.y2) - view_rect.y1;
    // Steps are a tenth of the current view, not of the whole area, so they become finer as the
    // user zooms in.
    const double dw = button_step_fraction * w;
    const double dh = button_step_fraction * h;
    switch (static_cast<int>(message.link_id)) {
    case link_undo:
        // Moving through the history skips update_view below, which would compute the restored
        // values anew.
        step_back();
        return;
    case link_redo:
        step_forward();
        return;
    case link_zoom_in:
        // Both edges move inwards by a tenth, so the extent falls to 0.8 of what it was: 0.2 to
        // 0.7 becomes 0.25 to 0.65. Zooming out multiplies it by 1.2, so in and then out leaves
        // 0.96 of the first extent, not exactly the same view.
        shift_view(dw, dh, -dw, -dh);
        break;
    case link_zoom_out:
        shift_view(-dw, -dh, dw, dh);
        break;
    case link_right:
        shift_view(dw, 0, dw, 0);
        break;
    case link_left:
        shift_view(-dw, 0, -dw, 0);
        break;
    case link_up:
        shift_view(0, -dh, 0, -dh);
        break;
    case link_down:
        shift_view(0, dh, 0, dh);
        break;
    default:
        return;
    }
    update_view();
}

// ---- Drawing ----

void qvl_navigator::draw()
{
    // The parts are layered by the order of the calls, so the depth test is off while they are
    // drawn. Both switches go back to the caller's setting at the end.
    const bool depth_test = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    const bool blend = glIsEnabled(GL_BLEND) == GL_TRUE;
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    draw_overview();
    draw_with_band(true);
    draw_view_rect();
    draw_label();
    draw_buttons();
    if (depth_test)
        glEnable(GL_DEPTH_TEST);
    if (!blend)
        glDisable(GL_BLEND);
}

void qvl_navigator::draw_overview()
{
    // glIsTexture is false for 0 and for names that are not textures. Returning here comes before
    // the depth step, so there is nothing to undo.
    if (!glIsTexture(overview_texture))
        return;
    const float u = static_cast<float>(texture_u);
    const float v = static_cast<float>(texture_v);
    glTranslatef(0, 0, qvl_depth_step);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, overview_texture);
    gl_set_color(overview_tint);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(box_.x1, box_.y1);
    glTexCoord2f(0, v);
    glVertex2f(box_.x1, box_.y2);
    glTexCoord2f(u, v);
    glVertex2f(box_.x2, box_.y2);
    glTexCoord2f(u, 0);
    glVertex2f(box_.x2, box_.y1);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glTranslatef(0, 0, -qvl_depth_step);
}

void qvl_navigator::draw_label()
{
    const qvl_floatrect screen = get_screen_rect();
    // Lives to the end of the method, so the label is clipped to the navigator while the buttons
    // drawn afterwards are not.
    const auto clip = qvl_scissor_guard::clip_to_rect(screen.x1, screen.y1, screen.x2, screen.y2);
    // A navigator without height on screen would make the division below run by zero.
    if (screen.y2 > screen.y1) {
        const float units_per_pixel = (box_.y2 - box_.y1) / (screen.y2 - screen.y1);
        gl_set_color(label_backing);
        // The band is 11 + 2 * 5 = 21 pixels high whatever the zoom: with a box 1 unit high on 210
        // pixels it measures 0.1 units.
        glRectf(box_.x1, box_.y1, box_.x2,
                box_.y1 + static_cast<float>(label_size + 2 * label_margin) * units_per_pixel);
    }
    // Has to come before glWindowPos2i, which takes the current colour as the raster colour; a
    // later change would not reach bitmap text.
    gl_set_color(label_color);
    const GLint x = static_cast<GLint>(screen.x1) + label_margin;
    const GLint y = static_cast<GLint>(screen.y1) + label_margin;
    glWindowPos2i(x, y);
    qvl_use<qvl_gltext> text;
    text->draw_label(get_label(), label_size, 0, static_cast<float>(x), static_cast<float>(y), screen.x2,
                     static_cast<float>(y + static_cast<GLint>(label_size)));
}

void qvl_navigator::draw_view_rect()
{
    // Compares the clamped rectangle, so a view zoomed out past the area, such as -0.1 to 1.1,
    // counts as full as well.
    const bool full = rect_equal(view_clamped, full_rect);
    gl_set_color(full ? full_view_fill : view_fill);
    // The fractions serve directly as model coordinates, so the marking fits the picture while
    // box_ is the unit square.
    glRectf(view_clamped.x1, view_clamped.y1, view_clamped.x2, view_clamped.y2);
    gl_set_color(full ? full_view_outline : view_outline);
    outline_rect(view_clamped);
}

void qvl_navigator::draw_buttons()
{
    glTranslatef(0, 0, qvl_depth_step);
    gl_set_color(button_color);
    draw_button_at(undo_button, 0);
    draw_button_at(redo_button, button_pixels);
    const qvl_floatrect screen = get_screen_rect();
    // Counted from the left edge like the two history buttons: on 200 pixels the row starts at 140
    // and its last button at 190.
    float x = screen.x2 - screen.x1 - right_buttons_from_edge;
    for (qvl_button* button : {static_cast<qvl_button*>(&arrow_left), static_cast<qvl_button*>(&arrow_right),
                               static_cast<qvl_button*>(&arrow_up), static_cast<qvl_button*>(&arrow_down),
                               static_cast<qvl_button*>(&zoom_in_button),
                               static_cast<qvl_button*>(&zoom_out_button)}) {
        draw_button_at(*button, x);
        x += button_pixels;
    }
    glTranslatef(0, 0, -qvl_depth_step);
}

// Draws the button 10 x 10 pixels large with its upper-left corner x pixels
// right of the navigator's upper-left corner.
void qvl_navigator::draw_button_at(qvl_button& button, float x_pixels)
{
    // Drawing a button may change the colour, so it is put back for the next one in the row.
    const qvl_color color = current_gl_color();
    glPushMatrix();
    glTranslatef(box_.x1, box_.y2, 0);
    // From the upper left corner one button height down, since the button is drawn upwards from
    // its lower left corner.
    translate_by_pixels(x_pixels, -button_pixels);
    button.scale_to_pixels(button_pixels, button_pixels);
    button.draw_framed();
    glPopMatrix();
    gl_set_color(color);
}
