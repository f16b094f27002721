#pragma once
// The swap interval of the current OpenGL context (vertical sync): 0 swaps at
// once, 1 waits for the display's vertical blank.

// Sets the interval through GLX_EXT_swap_control or GLX_MESA_swap_control;
// returns false when the display offers neither.
bool set_swap_interval(int interval);
