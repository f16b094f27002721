#pragma once
// Pixels as the X server shows them in a window (what the user sees).
#include <array>
#include <cstdint>

class wxGLCanvas;

// RGB of the canvas's pixel at (x, y), y counted from the top; the window's
// drawing is flushed to the server first.
std::array<uint8_t, 3> window_pixel(wxGLCanvas* canvas, int x, int y);
