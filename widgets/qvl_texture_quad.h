#pragma once
// The bound 2D texture on the rectangle of the two corners, texture
// coordinates from (0, 0) to (u, v); texturing is off again afterwards.
void draw_texture_quad(float x1, float y1, float x2, float y2, float u, float v);
