#pragma once
// Drawing shared by the small icon buttons (delete, play, step and so on):
// the icon in front of the button's face, and its lines, smoothed triangles
// and bars. Icon points are offsets from the box's lower-left corner in
// fractions of the box's width (x) and height (y).
#include "core/qvl_floatrect.h"
#include "core/qvl_gldraw.h"

#include <wx/gdicmn.h>

#include <functional>
#include <initializer_list>

// The icon colours: near-white, near-black and dark red of the palette.
inline constexpr qvl_color icon_white = ui_palette[7];
inline constexpr qvl_color icon_black = ui_palette[5];
inline constexpr qvl_color icon_red = ui_palette[8];

// Draws an icon over a face just drawn, in the box: 0.01 in front of it along
// z, in the given colour (which stays the current colour).
void draw_icon(const qvl_color& color, const qvl_floatrect& box, const std::function<void()>& icon);

// Lines between consecutive pairs of points, at the current line width.
void draw_icon_lines(const qvl_floatrect& box, std::initializer_list<wxRealPoint> ends);

// Filled triangles, three points each, with polygon smoothing on; smoothing
// is off again when it returns.
void draw_icon_triangles(const qvl_floatrect& box, std::initializer_list<wxRealPoint> corners);

// A filled bar from x1 to x2 (fractions of the width) over the icon height,
// 0.2 to 0.8 of the box's height.
void draw_icon_bar(const qvl_floatrect& box, float x1, float x2);
