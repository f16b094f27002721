/*
 * Makes the main canvas's context current, or does nothing while either is absent.
 */
#include "app/qvl_glcontext_guard.h"

#include "app/qvlApp.h"
#include "app/qvlGLCanvas.h"

qvl_glcontext_guard::qvl_glcontext_guard()
{
    qvlGLCanvas* canvas = the_main_canvas();
    if (canvas && canvas->context())
        canvas->make_current();
}
