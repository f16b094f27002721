/*
 * Runs the editor's drawing surface: it keeps the clock, turns window events into calls for the
 * widgets, and performs the per-frame work of the show. A frame event posted by post_frame_event
 * comes back through the event queue to on_frame, which advances the global clock and has
 * draw_frame do the work and draw into the back buffer; on_paint later swaps that buffer to the
 * screen and repaints the output window. update_clock feeds canvas_clock_ separately, and
 * advance_clock picks it up at the next frame. Painting and frame steps stay idle during shutdown,
 * while drawing is paused, and as long as canvas_width is 0.
 */
#include "app/qvlGLCanvas.h"

#include "app/qvlApp.h"
#include "app/qvlGLSlaveCanvas.h"
#include "app/qvlSlaveframe.h"
#include "app/qvl_logwindow.h"
#include "app/qvl_neighbour_services.h"
#include "core/qvl_document_handover.h"
#include "core/qvl_glattributes.h"
#include "core/qvl_glcontext_guard.h"
#include "core/qvl_globals.h"
#include "core/qvl_log.h"
#include "core/qvl_log_only_errors.h"
#include "core/qvl_pending_loads.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "core/qvl_step_cause.h"
#include "core/qvl_step_watch.h"
#include "core/qvl_utils.h"
#include "video/qvl_audiomanager.h"
#include "widgets/qvl_hitlist.h"
#include "widgets/qvl_widgetframe.h"

#include <GL/glew.h>
#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/utils.h>

#include <algorithm>

wxDEFINE_EVENT(QVL_EVT_FRAME, wxCommandEvent);

namespace {

// Counted in calls of update_clock, not in milliseconds: after a set or shift, 250 calls leave the
// clock alone and the 251st takes the audio manager's time again.
const int sync_hold_ticks = 250;

// The editor's orthographic space: 17 units wide, origin at the lower left.
// The widgets draw with the model-view, which is left the identity and the
// current matrix.
void load_gui_matrices(int width, int height)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The height follows the aspect ratio so that units stay square: 900 by 600 pixels give 17 /
    // 1.5, about 11.33 units.
    glOrtho(0, 17, 0, 17 / (static_cast<float>(width) / static_cast<float>(height)), -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

bool any_button_held(const wxMouseEvent& event)
{
    return event.LeftIsDown() || event.MiddleIsDown() || event.RightIsDown() || event.Aux1IsDown() ||
           event.Aux2IsDown();
}

} // namespace

wxBEGIN_EVENT_TABLE(qvlGLCanvas, wxGLCanvas)
    EVT_KEY_DOWN(qvlGLCanvas::on_key_down)
    EVT_KEY_UP(qvlGLCanvas::on_key_up)
    EVT_CHAR(qvlGLCanvas::on_char)
    EVT_PAINT(qvlGLCanvas::on_paint)
    EVT_SIZE(qvlGLCanvas::on_size)
    EVT_MOUSE_EVENTS(qvlGLCanvas::on_mouse)
    EVT_MOUSE_CAPTURE_LOST(qvlGLCanvas::on_capture_lost)
    EVT_ERASE_BACKGROUND(qvlGLCanvas::on_erase_background)
    EVT_COMMAND(wxID_ANY, QVL_EVT_FRAME, qvlGLCanvas::on_frame)
wxEND_EVENT_TABLE()

qvlGLCanvas::qvlGLCanvas(wxWindow* parent, const wxGLAttributes& attributes, const wxString& name)
    : wxGLCanvas(parent, attributes, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, name)
{
    const wxGLContextAttrs context_attributes = qvl_context_attributes();
    context_ = std::make_unique<wxGLContext>(this, nullptr, &context_attributes);
    uptime_.Start();
}

qvlGLCanvas::~qvlGLCanvas() = default;

// Needs a current OpenGL context, because glewInit queries the driver through it. An empty result
// means that GLEW started and found each listed extension; otherwise the text holds one line per
// problem.
wxString qvlGLCanvas::check_gl_extensions()
{
    wxString missing;
    // Must be set before glewInit: GLEW then also loads entry points of extensions that the driver
    // does not announce in the classic way.
    glewExperimental = GL_TRUE;
    const GLenum result = glewInit();
    if (result != GLEW_OK)
        missing << "OpenGL Extensions Init Error: "
                << wxString::FromUTF8(reinterpret_cast<const char*>(glewGetErrorString(result)))
                << "\n\n";
    for (const char* name :
         {"GL_ARB_fragment_shader", "GL_ARB_vertex_shader", "GL_ARB_shader_objects",
          "GL_ARB_shading_language_100", "GL_ARB_pixel_buffer_object", "GL_ARB_texture_compression",
          "GL_EXT_framebuffer_blit", "GL_EXT_framebuffer_object", "GL_EXT_framebuffer_multisample"}) {
        // After a failed glewInit the support query is not made, and each name is reported as
        // missing.
        if (result != GLEW_OK || !glewIsSupported(name))
            missing << "Driver does not support OpenGL Extension " << name << "\n";
    }
    return missing;
}

// Puts the clock at a given time. The hold keeps update_clock from overwriting that time with the
// audio manager's on its next call.
void qvlGLCanvas::set_clock(int64_t milliseconds)
{
    canvas_clock_ = milliseconds;
    sync_hold_ = sync_hold_ticks;
}

void qvlGLCanvas::shift_clock(int64_t milliseconds)
{
    canvas_clock_.fetch_add(milliseconds);
    sync_hold_ = sync_hold_ticks;
}

// Either copies the audio manager's time or, during a hold, only counts the hold down by one, so
// canvas_clock_ stands still until the hold reaches 0.
void qvlGLCanvas::update_clock()
{
    int64_t hold = sync_hold_;
    if (hold == 0) {
        qvl_use<qvl_audiomanager> time_source;
        canvas_clock_ = static_cast<int64_t>(time_source->get_time_ms());
    } else {
        // A shift in between sets the hold anew and wins.
        sync_hold_.compare_exchange_strong(hold, hold - 1);
    }
}

void qvlGLCanvas::on_paint(wxPaintEvent&)
{
    // Has to be created even when the handler returns early: on Windows the area otherwise stays
    // invalid and paint events keep coming.
    wxPaintDC dc(this);
    if (shutting_down || drawing_paused > 0 || canvas_width == 0)
        return;
    {
        qvl_glcontext_guard context;
        SwapBuffers();
    }
    qvlApp* app = the_app();
    if (!app)
        return;
    {
        qvl_use<qvl_settings> settings;
        app->show_output_window(settings->get_bool("/windows/out/", "showoutwin", true));
    }
    qvlSlaveframe* output = app->output_frame();
    if (output && output->IsShown() && output->canvas()) {
        output->canvas()->Refresh(true);
        output->canvas()->Update();
    }
}

void qvlGLCanvas::on_size(wxSizeEvent& event)
{
    event.Skip();
    int width = 0;
    int height = 0;
    GetClientSize(&width, &height);
    // Enforces a minimum client area of 900 by 600 by resizing the parent; the layout below uses
    // the enlarged values, not the ones the window reported.
    width = std::max(width, 900);
    height = std::max(height, 600);
    GetParent()->SetClientSize(width, height);
    if (!context_)
        return;
    qvl_glcontext_guard context;
    canvas_height = height;
    canvas_width = width;
    lay_out(width, height);
}

void qvlGLCanvas::lay_out(int width, int height)
{
    // The same height that load_gui_matrices projects, so layout and drawing agree. The strip is
    // 30 pixels expressed in units: at 900 by 600, 11.33 / 600 * 30 is about 0.57.
    const float gui_height = 17.0f * height / width;
    const float strip_height = gui_height / height * 30;
    lay_out_top_level_widgets(gui_height, strip_height);
    load_gui_matrices(width, height);
    // Both buffers are cleared, so a swap before the next drawn frame cannot bring back a picture
    // in the old size.
    for (GLenum buffer : {GL_FRONT, GL_BACK}) {
        glDrawBuffer(buffer);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    store_all_screen_rects();
    qvl_use<qvl_settings> settings;
    if (settings->get_bool("/performance/", "do_mc_onresize_during_glcanvas_onsize", false))
        refresh_media_after_resize();
}

void qvlGLCanvas::on_key_down(wxKeyEvent& event)
{
    lowercase_key_code(event);
    // Without Skip, wxWidgets would not generate the character event that on_char relies on.
    event.Skip();
    if (shutting_down || starting_up)
        return;
    give_key_to_spinctrl(event);
    give_key_to_keyboard(event, true);
}

void qvlGLCanvas::on_key_up(wxKeyEvent& event)
{
    // Unlike a key press, a release is also passed on during start-up.
    lowercase_key_code(event);
    if (shutting_down)
        return;
    give_key_to_keyboard(event, false);
}

void qvlGLCanvas::on_char(wxKeyEvent& event)
{
    event.Skip();
    if (shutting_down || starting_up)
        return;
    qvl_glcontext_guard context;
    give_char_to_clip_under_pointer(event);
}

void qvlGLCanvas::on_mouse(wxMouseEvent& event)
{
    if (shutting_down) {
        event.Skip();
        return;
    }
    qvl_glcontext_guard context;
    dispatch_to_receivers(event);
    set_last_mouse_time(global_clock);
    wxString target;
    double step = 0;
    {
        qvl_use<qvl_settings> settings;
        target = settings->get_string("/windows/misc/", "defaulttarget", "---");
        step = settings->get(qvl_ranges::wheel_sensitivity) * 0.001;
    }
    // Acts on exactly one wheel notch, 120 in either direction; other rotations leave the target
    // alone. A sensitivity of 50 gives a step of 0.05.
    if (event.GetEventType() == wxEVT_MOUSEWHEEL) {
        if (event.GetWheelRotation() == -120)
            nudge_wheel_target(target, -step);
        else if (event.GetWheelRotation() == 120)
            nudge_wheel_target(target, step);
    }
    const int x = event.GetX();
    const int y = event.GetY();
    // Zero-based for the widgets: left 0, middle 1, right 2. The second argument of
    // dispatch_mouse_event tells the action: -2 hover, -1 drag, 0 press, 1 release, 2 double
    // click, with 6 and 7 for press and release of the right button.
    const int button = event.GetButton() - 1;
    const bool right = event.GetButton() == wxMOUSE_BTN_RIGHT;
    if (event.GetEventType() == wxEVT_MOTION) {
        if (!any_button_held(event))
            dispatch_mouse_event(-1, -2, x, y);
        else if (!double_click_)
            dispatch_mouse_event(-1, -1, x, y);
    } else if (event.ButtonDown()) {
        // A double click arrives as press, release, double click, release. The flag suppresses
        // that last release and any drag before it, and lasts until the next ordinary press.
        double_click_ = false;
        clear_focused_spinctrl();
        if (!HasCapture())
            CaptureMouse();
        // Remembered so that on_capture_lost can send the release if the button-up event never
        // reaches the canvas.
        held_button_ = button;
        dispatch_mouse_event(button, right ? 6 : 0, x, y);
    } else if (event.ButtonUp()) {
        // After a double click, or when the capture loss released the button.
        if (double_click_ || held_button_ == no_button)
            return;
        if (HasCapture())
            ReleaseMouse();
        held_button_ = no_button;
        dispatch_mouse_event(button, right ? 7 : 1, x, y);
    } else if (event.ButtonDClick()) {
        double_click_ = true;
        dispatch_mouse_event(button, 2, x, y);
    }
}

// A modal box or another program took the mouse while a button was held:
// the held button is released where the pointer is.
void qvlGLCanvas::on_capture_lost(wxMouseCaptureLostEvent&)
{
    if (shutting_down || held_button_ == no_button)
        return;
    const wxPoint pointer = ScreenToClient(wxGetMousePosition());
    const int button = held_button_;
    // Cleared before dispatching, so a button-up that still arrives is ignored and the widgets get
    // one release only.
    held_button_ = no_button;
    qvl_glcontext_guard context;
    dispatch_mouse_event(button, button == wxMOUSE_BTN_RIGHT - 1 ? 7 : 1, pointer.x, pointer.y);
}

// Deliberately empty: handling the event keeps the background from being erased, which would
// flicker under the OpenGL picture.
void qvlGLCanvas::on_erase_background(wxEraseEvent&)
{
}

void qvlGLCanvas::post_frame_event()
{
    wxCommandEvent frame(QVL_EVT_FRAME, wxID_ANY);
    wxPostEvent(this, frame);
}

// Reads the windowing library's queue of this handler rather than counting:
// a frame event dispatched while the canvas was disabled (a box of the
// start-up protocol runs its own event loop) is dropped without a call here.
bool qvlGLCanvas::frame_event_pending() const
{
    // Other threads may post events while the list is walked, hence the lock; the cast is needed
    // because this method is const.
    wxCriticalSectionLocker lock(const_cast<wxCriticalSection&>(m_pendingEventsLock));
    if (!m_pendingEvents)
        return false;
    for (wxList::compatibility_iterator node = m_pendingEvents->GetFirst(); node; node = node->GetNext()) {
        if (static_cast<const wxEvent*>(node->GetData())->GetEventType() == QVL_EVT_FRAME)
            return true;
    }
    return false;
}

void qvlGLCanvas::on_frame(wxCommandEvent&)
{
    if (shutting_down || drawing_paused > 0 || canvas_width == 0)
        return;
    const qvl_step_watch watched;
    // Nobody may be there to answer a box in the middle of a show: what goes
    // wrong in the frame step goes into the log.
    const qvl_log_only_errors in_the_frame;
    wxDialog* dialog = find_modal_dialog();
    // Holding Shift and Ctrl brings an open modal box to the pointer, frame by frame.
    if (dialog && wxGetKeyState(WXK_SHIFT) && wxGetKeyState(WXK_CONTROL))
        dialog->Move(wxGetMousePosition());
    advance_clock();
    // An unchanged clock means nothing new to draw, except during a hold, when frames go on
    // although the clock stands still.
    if (global_clock == last_drawn_clock_ && sync_hold_ == 0)
        return;
    last_drawn_clock_ = global_clock;
    ++frame_counter;
    draw_frame();
}

// With fixed frame times, the clock moves on from its own last value at the set frame rate;
// otherwise it follows canvas_clock_, and the fixed clock is stopped.
void qvlGLCanvas::advance_clock()
{
    qvlApp* app = the_app();
    if (!app || app->fixed_frame_times_off()) {
        fixed_clock_.stop();
        global_clock = canvas_clock_.load();
    } else {
        qvl_use<qvl_settings> settings;
        global_clock = fixed_clock_.advance(global_clock, settings->get(qvl_ranges::framerate));
    }
    global_clock_real = static_cast<double>(global_clock);
}

void qvlGLCanvas::draw_frame()
{
    {
        qvl_glcontext_guard context;
        glViewport(0, 0, static_cast<GLsizei>(canvas_width), static_cast<GLsizei>(canvas_height));
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        load_gui_matrices(static_cast<int>(canvas_width), static_cast<int>(canvas_height));
        glEnable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_TEXTURE_2D);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        clear_hit_list();
        // An exception skips the remaining steps of this block, the log flush included, but goes
        // no further: the widgets are still drawn below.
        try {
            {
                const qvl_step_cause cause("receiving OSC", qvl_step_cause::count::many);
                poll_osc();
            }
            {
                const qvl_step_cause cause("documents handed over by a second start");
                qvl_document_handover::take_documents();
            }
            {
                const qvl_step_cause cause("the media's frame update");
                update_media();
                media_housekeeping();
            }
            {
                const qvl_step_cause cause("input events", qvl_step_cause::count::many);
                process_io_events();
            }
            {
                const qvl_step_cause cause("a load that waited");
                qvl_pending_loads::run_next();
            }
            {
                const qvl_step_cause cause("keeping the show's state");
                keep_show_state(uptime());
            }
            qvl_tell_left_out_errors();
            qvlApp* app = the_app();
            if (app && app->log_window())
                app->log_window()->flush();
        } catch (...) {
        }
    }
    qvl_glcontext_guard context;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Nothing is drawn into a viewport without area.
    if (viewport[2] != 0 && viewport[3] != 0) {
        const qvl_step_cause cause("drawing the frame");
        run_widget_frame();
        draw_kiosk_label();
    }
}
