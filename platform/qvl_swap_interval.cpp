/*
 * Sets the buffer swap interval of the current GLX context. The extension list is searched before
 * a function is looked up, since glXGetProcAddressARB may return a pointer even for a function the
 * display does not support. Without a current context the result is false.
 */
#include "platform/qvl_swap_interval.h"

#include <GL/glew.h>
#include <GL/glx.h>

#include <cstring>

namespace {

using swap_interval_ext = void (*)(Display*, GLXDrawable, int);
using swap_interval_mesa = int (*)(unsigned int);

bool has_extension(Display* display, const char* name)
{
    const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
    if (!extensions)
        return false;
    const size_t length = std::strlen(name);
    // A hit counts as a whole word of the space-separated list, so a longer name that contains
    // this one is passed over.
    for (const char* at = std::strstr(extensions, name); at; at = std::strstr(at + 1, name)) {
        const bool starts = at == extensions || at[-1] == ' ';
        const bool ends = at[length] == ' ' || at[length] == '\0';
        if (starts && ends)
            return true;
    }
    return false;
}

} // namespace

bool set_swap_interval(int interval)
{
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (!display || !drawable)
        return false;
    if (has_extension(display, "GLX_EXT_swap_control")) {
        static auto ext = reinterpret_cast<swap_interval_ext>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT")));
        if (ext) {
            ext(display, drawable, interval);
            return true;
        }
    }
    if (has_extension(display, "GLX_MESA_swap_control")) {
        static auto mesa = reinterpret_cast<swap_interval_mesa>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA")));
        // MESA reports success with 0, while the EXT call above returns nothing and is taken as
        // done.
        if (mesa)
            return mesa(static_cast<unsigned int>(interval)) == 0;
    }
    return false;
}
