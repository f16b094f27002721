/*
 * Builds one window, canvas and context on the first call and makes that context current on every
 * call. The GLEW header comes first because it must precede other OpenGL headers.
 */
#include <GL/glew.h>

#include "fuzz/qvl_fuzz_gl.h"

#include "core/qvl_glattributes.h"
#include "fuzz/qvl_fuzz_environment.h"

#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/glcanvas.h>
#include <wx/utils.h>

namespace {

const int show_wait_ms = 3000;
const int show_poll_ms = 10;

struct fuzz_gl_window {
    fuzz_gl_window()
    {
        qvl_fuzz_environment();
        auto* frame = new wxFrame(nullptr, wxID_ANY, "fuzz", wxDefaultPosition, wxSize(320, 240));
        canvas = new wxGLCanvas(frame, qvl_canvas_attributes());
        const wxGLContextAttrs attributes = qvl_context_attributes();
        context = new wxGLContext(canvas, nullptr, &attributes);
        frame->Show();
        // The context can be made current once the window is on the screen.
        wxEventLoop loop;
        wxEventLoopActivator activate(&loop);
        // Events are dispatched between sleeps so that the window can appear: about 3000 / 10 =
        // 300 rounds at most, after which the code goes on even if it is not shown.
        for (int waited = 0; waited < show_wait_ms && !canvas->IsShownOnScreen(); waited += show_poll_ms) {
            while (loop.Pending())
                loop.Dispatch();
            wxMilliSleep(show_poll_ms);
        }
        canvas->SetCurrent(*context);
        // Must be set before glewInit, which reads it.
        glewExperimental = GL_TRUE;
        glewInit();
    }

    wxGLCanvas* canvas = nullptr;
    wxGLContext* context = nullptr;
};

} // namespace

void qvl_fuzz_make_gl_current()
{
    static const fuzz_gl_window window;
    window.canvas->SetCurrent(*window.context);
}
