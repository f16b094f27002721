/*
 * Builds the canvas and context attribute lists. The canvas list is tried with an auxiliary buffer
 * first; the fallback without one is returned untested.
 */
#include "core/qvl_glattributes.h"

namespace {

wxGLAttributes attributes(bool aux_buffer)
{
    wxGLAttributes list;
    list.PlatformDefaults().RGBA().DoubleBuffer().MinRGBA(8, 8, 8, 8).Depth(24);
    if (aux_buffer)
        list.AuxBuffers(1);
    // Ends the list, so it has to follow the optional auxiliary buffer.
    list.EndList();
    return list;
}

} // namespace

wxGLAttributes qvl_canvas_attributes()
{
    wxGLAttributes with_aux = attributes(true);
    if (wxGLCanvas::IsDisplaySupported(with_aux))
        return with_aux;
    return attributes(false);
}

wxGLContextAttrs qvl_context_attributes()
{
    wxGLContextAttrs context;
    context.PlatformDefaults().CompatibilityProfile().EndList();
    return context;
}
