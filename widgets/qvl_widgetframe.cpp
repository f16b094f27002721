/*
 * Runs the toolkit's share of a frame and passes canvas mouse events on to the widget registry. A
 * frame goes through the idle timers, the registry's update and draw pass, and last the frame-rate
 * text and the feedback for a dragged widget. Capture and hover, which the mouse events set in the
 * registry, decide what feedback the next frame draws. Without a registry both entry points do
 * nothing.
 */
#include "widgets/qvl_widgetframe.h"

#include "core/qvl_gldraw.h"
#include "core/qvl_globals.h"
#include "core/qvl_log.h"
#include "core/qvl_matrix_guard.h"
#include "core/qvl_pointer_snapshot.h"
#include "core/qvl_utils.h"
#include "widgets/qvl_framestats.h"
#include "widgets/qvl_gltext.h"
#include "widgets/qvl_hitlist.h"
#include "widgets/qvl_widget.h"
#include "widgets/qvl_widgetregistry.h"

#include <wx/utils.h>

#include <cmath>

namespace {

const int overlay_max_mouse_x = 49;
// The frame-rate overlay's row at the window's lower left corner.
const int overlay_margin = 3;
const float overlay_width = 120;
const unsigned overlay_text_size = 11;

void draw_frame_rate()
{
    // Shows nothing until the statistics hold a full set of frames, and then only while the
    // pointer is at x 49 or less.
    if (mouse_pos_pixels().x > overlay_max_mouse_x || frame_stats().size() < qvl_framestats::capacity)
        return;
    // Rounds down to a multiple of 0.05: 59.97 / 0.05 is 1199.4, floored to 1199, which gives
    // 59.95.
    const double rate = std::floor(get_frames_per_second() / 0.05) * 0.05;
    gl_set_color({0.95f, 0.95f, 0.95f, 1});
    glWindowPos2i(overlay_margin, overlay_margin);
    qvl_use<qvl_gltext> text;
    const float bottom = overlay_margin;
    text->draw_label(wxString::Format(".qvl %3.2ffps", rate), overlay_text_size, 0, bottom, bottom,
                     bottom + overlay_width, bottom + overlay_text_size);
}

// While a slider is dragged with Shift over another slider: the line from
// the pointer to the dragged slider that shows where a route would go.
void draw_route_line(const qvl_widget& captured, const qvl_ptr<qvl_widget>& hover)
{
    if (!hover || hover.get() == &captured || !wxGetKeyState(WXK_SHIFT) || hover->get_type() != qvl_kind_slider)
        return;
    const wxRealPoint mouse = mouse_pos_units();
    const qvl_floatrect rect = captured.get_screen_rect();
    const wxRealPoint corner = pixels_to_units(rect.x1, rect.y1);
    // Widgets already in the depth buffer could hide the line, so the test is off while it is
    // drawn and comes back only if it was on.
    const GLboolean depth_test = glIsEnabled(GL_DEPTH_TEST);
    glDisable(GL_DEPTH_TEST);
    gl_set_color({1, 1, 0, 1});
    glBegin(GL_LINES);
    glVertex2d(mouse.x, mouse.y);
    glVertex2d(corner.x, corner.y);
    glEnd();
    if (depth_test)
        glEnable(GL_DEPTH_TEST);
}

void draw_drag_feedback(const qvl_widgetregistry& registry)
{
    qvl_widget* captured = registry.captured().get();
    if (!captured)
        return;
    const int kind = captured->get_type();
    if (kind_draws_route_line(kind))
        draw_route_line(*captured, registry.hover());
    if (kind_shows_drag_marker(kind) && !captured->is_mouse_near())
        captured->draw_drag_marker();
}

} // namespace

void run_widget_frame()
{
    qvl_widgetregistry* registry = qvl_widgetregistry::instance();
    if (!registry)
        return;
    const qvl_pointer_snapshot pointer;
    registry->run_idle_timers();
    qvl_hitlist& hits = hit_list();
    // Records only into an empty list, so rectangles of an earlier pass are not mixed with new
    // ones.
    hits.set_recording(hits.empty());
    if (hits.recording())
        hits.reserve(registry->widget_count());
    registry->update_and_draw();
    // Once the pass has recorded a rectangle this turns recording off, so the overlay and the drag
    // feedback add none.
    hits.set_recording(hits.empty());
    // The two pushes below have no pop here: this guard restores the matrices and the mode when
    // the function ends.
    qvl_matrix_guard matrices;
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    frame_stats().add_frame(global_clock);
    draw_frame_rate();
    // The dragged widget's marker is its own drawing: a throw is logged and
    // the frame goes on, as in the registry's drawing pass.
    try {
        draw_drag_feedback(*registry);
    } catch (const char* text) {
        QVL_INFO(wxString::Format("drag feedback: %s", text));
    } catch (...) {
        QVL_INFO("drag feedback: exception");
    }
}

void dispatch_mouse_event(int button, int state, int x, int y)
{
    qvl_widgetregistry* registry = qvl_widgetregistry::instance();
    if (registry)
        registry->dispatch_mouse(button, state, x, y);
}
