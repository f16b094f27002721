#pragma once
// The colour palette of the user interface, the colour setter every widget
// draws with (it remembers the colour it set), a pulsing highlight colour and
// small drawing routines for textured quads, markers and fitted previews.
// All of it draws with the fixed-function pipeline on the main thread.
#include "core/qvl_color.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <array>

struct qvl_floatrect;

// The thirteen fixed colours of the user interface, named by entry number.
inline constexpr std::array<qvl_color, 13> ui_palette{{
    {0.15f, 0.15f, 0.15f, 1}, // 0
    {0.3f, 0, 0, 1},          // 1
    {0.15f, 0.15f, 0.15f, 1}, // 2
    {0.75f, 0.75f, 0.75f, 1}, // 3
    {0.35f, 0.35f, 0.35f, 1}, // 4
    {0.05f, 0.05f, 0.05f, 1}, // 5
    {0.25f, 0.25f, 0.25f, 1}, // 6: outline of textured rectangles
    {0.95f, 0.95f, 0.95f, 1}, // 7
    {0.6f, 0, 0, 1},          // 8: default colour after a state reset
    {1, 1, 0, 1},             // 9
    {0, 0, 0, 1},             // 10: inner dot of markers
    {1, 1, 1, 1},             // 11: tint of textured rectangles
    {0, 0, 0, 0},             // 12
}};

// Sets the OpenGL colour and remembers it as the current colour.
void gl_set_color(const qvl_color& color);

// The colour last set through gl_set_color or the routines below; (0, 0, 0, 0)
// before the first one.
qvl_color current_gl_color();

// Sets an OpenGL colour brighter or darker than the given one by a saw-tooth
// of the global clock (-0.15 up to just under +0.15, once a second); the
// remembered current colour stays as it is.
void gl_color_pulsing(const qvl_color& color);
// The colour that gl_color_pulsing sets now.
qvl_color pulsing_color(const qvl_color& color);

// One quad from (lo, lo) to (hi, hi) with texture coordinates from (0, 0) to
// (u, v) on each of the first units texture units (none: untextured).
void draw_multitex_quad(unsigned units, float u, float v, float lo, float hi);

// The 2D texture in white on the rectangle of the two corners (coordinates
// 0..u, 0..v), outlined in palette entry 6 slightly in front of it; the
// current colour ends as entry 6.
void draw_textured_rect(GLuint texture, float x1, float y1, float x2, float y2, float u, float v);

// The texture centred in the box with the aspect ratio of the render output,
// as large as the box's width (landscape) or height (portrait) allows, never
// higher than the box minus the margin at the bottom.
void draw_texture_fitted(GLuint texture, const qvl_floatrect& box, float margin, float u, float v);

// A marker at the origin: a dot in the current colour with a black centre
// and a ring of the given radius with the given number of segments.
void draw_marker_circle(int segments, float radius);

// The box of the current model-view space in window pixels (from the
// bottom), corner for corner, through the current projection and viewport.
qvl_floatrect window_rect_of(const qvl_floatrect& box);

// The rectangle of the two corners grown by radius on every side, with
// rounded corners.
void draw_rounded_rect(GLUquadric* quadric, float x1, float y1, float x2, float y2, float radius);
