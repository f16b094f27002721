#include "tests/support/qvl_window_pixels.h"

#include <GL/glew.h>
#include <wx/glcanvas.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

std::array<uint8_t, 3> window_pixel(wxGLCanvas* canvas, int x, int y)
{
    std::array<uint8_t, 3> rgb{};
    glFinish();
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return rgb;
    XImage* image = XGetImage(display, static_cast<Window>(canvas->GetXWindow()), x, y, 1, 1,
                              AllPlanes, ZPixmap);
    if (image) {
        const unsigned long pixel = XGetPixel(image, 0, 0);
        rgb = {static_cast<uint8_t>((pixel & image->red_mask) >> 16),
               static_cast<uint8_t>((pixel & image->green_mask) >> 8),
               static_cast<uint8_t>(pixel & image->blue_mask)};
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return rgb;
}
