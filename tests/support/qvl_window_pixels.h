#pragma once
// Pixels as the X server shows them in a window (what the user sees).
#include <array>
#include <cstdint>
#include <vector>

class wxGLCanvas;

// RGB of the canvas's pixel at (x, y), y counted from the top; the window's
// drawing is flushed to the server first.
std::array<uint8_t, 3> window_pixel(wxGLCanvas* canvas, int x, int y);

// The canvas's pixels on a 6 x 6 grid over its client area, column by
// column: enough to tell a picture from a plain colour and to see it move.
std::vector<std::array<uint8_t, 3>> window_grid(wxGLCanvas* canvas);

// The canvas's whole client area, read in one request after the drawing is
// flushed; empty when the server cannot give it (e.g. the window reaches
// past the screen).
class qvl_window_image {
public:
    explicit qvl_window_image(wxGLCanvas* canvas);
    // Only the column at x (fewer pixels to convert, for a read every frame).
    qvl_window_image(wxGLCanvas* canvas, int x);

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return pixels_.empty(); }
    // RGB at (x, y) of the image, y counted from the top; black outside it.
    std::array<uint8_t, 3> at(int x, int y) const;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::array<uint8_t, 3>> pixels_;
};
