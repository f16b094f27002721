#pragma once
// The interface palette by name: the fixed colours every widget draws with
// (entries of ui_palette; entry 2, a second panel grey, has no name).
#include "core/qvl_gldraw.h"

inline constexpr const qvl_color& colour_panel = ui_palette[0];
inline constexpr const qvl_color& colour_panel_active = ui_palette[1];
inline constexpr const qvl_color& colour_outline = ui_palette[3];
inline constexpr const qvl_color& colour_control = ui_palette[4];
inline constexpr const qvl_color& colour_icon = ui_palette[5];
inline constexpr const qvl_color& colour_frame = ui_palette[6];
inline constexpr const qvl_color& colour_text = ui_palette[7];
inline constexpr const qvl_color& colour_marker = ui_palette[8];
inline constexpr const qvl_color& colour_highlight = ui_palette[9];
inline constexpr const qvl_color& colour_black = ui_palette[10];
inline constexpr const qvl_color& colour_white = ui_palette[11];
inline constexpr const qvl_color& colour_clear = ui_palette[12];

// The face of the keystone editor's pivots and of its control panels.
inline constexpr qvl_color colour_keystone_face{0.35f, 0.35f, 0.35f, 1};
