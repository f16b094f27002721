#include "app/qvl_glcontext_guard.h"

#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "app/qvlGLCanvas.h"

qvl_glcontext_guard::qvl_glcontext_guard()
{
    qvlApp* app = the_app();
    qvlFrame* frame = app ? app->main_frame() : nullptr;
    qvlGLCanvas* canvas = frame ? frame->canvas() : nullptr;
    if (canvas && canvas->context())
        canvas->make_current();
}
