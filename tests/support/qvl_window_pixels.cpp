/*
 * Reads what the X server holds for a canvas's window and turns it into RGB triples. Single
 * pixels, the grid and the whole image all go through read_window, which finishes the GL drawing
 * before it asks the server.
 */
#include "tests/support/qvl_window_pixels.h"

#include <GL/glew.h>
#include <wx/glcanvas.h>
#include <wx/utils.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// The rectangle of the canvas's window at (x, y), row by row from the top;
// empty when the server gives no image.
std::vector<std::array<uint8_t, 3>> read_window(wxGLCanvas* canvas, int x, int y, int width, int height)
{
    std::vector<std::array<uint8_t, 3>> rgb;
    // Works on the current GL context, so the canvas's own must be current.
    glFinish();
    // The windowing library's own connection: opening one per read costs
    // more than the read.
    auto* display = static_cast<Display*>(wxGetDisplay());
    if (!display)
        return rgb;
    XImage* image = XGetImage(display, static_cast<Window>(canvas->GetXWindow()), x, y,
                              static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image) {
        rgb.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column) {
                const unsigned long pixel = XGetPixel(image, column, row);
                // Takes eight-bit channels at bits 16, 8 and 0: pixel 0x336699 gives 51, 102, 153.
                rgb.push_back({static_cast<uint8_t>((pixel & image->red_mask) >> 16),
                               static_cast<uint8_t>((pixel & image->green_mask) >> 8),
                               static_cast<uint8_t>(pixel & image->blue_mask)});
            }
        XDestroyImage(image);
    }
    return rgb;
}

} // namespace

std::array<uint8_t, 3> window_pixel(wxGLCanvas* canvas, int x, int y)
{
    const std::vector<std::array<uint8_t, 3>> rgb = read_window(canvas, x, y, 1, 1);
    return rgb.empty() ? std::array<uint8_t, 3>{} : rgb.front();
}

std::vector<std::array<uint8_t, 3>> window_grid(wxGLCanvas* canvas)
{
    // Seven steps leave six inner points on each axis, clear of the borders: a width of 700 is
    // read at 100, 200 and so on to 600.
    const int steps = 7;
    const wxSize size = canvas->GetClientSize();
    std::vector<std::array<uint8_t, 3>> pixels;
    for (int i = 1; i < steps; ++i)
        for (int j = 1; j < steps; ++j)
            pixels.push_back(window_pixel(canvas, size.x * i / steps, size.y * j / steps));
    return pixels;
}

qvl_window_image::qvl_window_image(wxGLCanvas* canvas)
{
    const wxSize size = canvas->GetClientSize();
    pixels_ = read_window(canvas, 0, 0, size.x, size.y);
    // After a failed read the size stays 0 x 0, so at() turns down every position before it
    // indexes.
    if (!pixels_.empty()) {
        width_ = size.x;
        height_ = size.y;
    }
}

qvl_window_image::qvl_window_image(wxGLCanvas* canvas, int x)
{
    const int height = canvas->GetClientSize().y;
    pixels_ = read_window(canvas, x, 0, 1, height);
    if (!pixels_.empty()) {
        // The image is one pixel wide: at() takes x = 0 here, whichever column was read.
        width_ = 1;
        height_ = height;
    }
}

std::array<uint8_t, 3> qvl_window_image::at(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return {};
    // Rows follow each other: in an image 4 wide, (1, 2) is entry 2 * 4 + 1 = 9.
    return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
}
