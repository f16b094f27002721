#pragma once
// The default OpenGL state that drawing code expects, and the texture-unit
// reset shared by the state guards, the track mixer and the output stage.
#include <GL/glew.h>

// Every attribute group that the state guards push.
constexpr GLbitfield all_attribute_groups = 0xFFFFF;

// Pops the attribute groups, then: no shader program, the palette's default
// colour (also as the remembered current colour), fastest line smoothing,
// every texture unit reset, draw and read buffer back (on the window).
void gl_pop_and_reset_state();

// Disables 2D and rectangle texturing and loads the identity texture matrix
// on every texture unit; leaves unit 0 active and the model-view matrix mode.
void reset_texture_units();
