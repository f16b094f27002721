#pragma once
// The demo show's pictures as the running program's output window shows
// them (in the script of qvl_run_app).
#include <string>

// Which of the demo's pictures the output window shows: "grid" (white lines
// on dark blue), "sun" (a warm glow on a dark ground), "waves" (colour
// waves), "waves and title" (the waves with the white title) or "other".
std::string qvl_demo_picture_shown();
