/*
 * Keeps a single window and context behind one function, which benchmarks call before they draw.
 * The first call builds both and loads the GL entry points; later calls only make the same context
 * current again.
 */
#include <GL/glew.h>

#include "tests/support/qvl_gl_window.h"

#include "core/qvl_glattributes.h"
#include "tests/support/qvl_test_gui.h"

#include <wx/frame.h>
#include <wx/glcanvas.h>

namespace {

struct gl_window {
    wxGLCanvas* canvas = nullptr;
    wxGLContext* context = nullptr;
};

gl_window make_window()
{
    qvl_test_gui();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(320, 240));
    gl_window window;
    window.canvas = new wxGLCanvas(frame, qvl_canvas_attributes());
    const wxGLContextAttrs attributes = qvl_context_attributes();
    window.context = new wxGLContext(window.canvas, nullptr, &attributes);
    frame->Show();
    // The context can be made current once the window is on the screen.
    qvl_run_events_until([&window] { return window.canvas->IsShownOnScreen(); });
    window.canvas->SetCurrent(*window.context);
    glewExperimental = GL_TRUE;
    glewInit();
    return window;
}

} // namespace

void qvl_make_gl_current()
{
    // A function-local static is initialised once, on the first call. Nothing deletes the frame,
    // canvas or context, so the pointers stay usable between runs.
    static const gl_window window = make_window();
    window.canvas->SetCurrent(*window.context);
}
