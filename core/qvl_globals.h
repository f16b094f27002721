#pragma once
// Process-wide values of the main thread: start-up and shutdown flags, the
// global clock and frame counter, and the laid-out size of the main canvas.
#include <atomic>
#include <cstdint>

// The version of this program, "a.b.c".
extern const char* const running_version;

// Read by worker threads too (the audio callback, decoder threads).
extern std::atomic<bool> starting_up;   // set from the first start-up step until the windows are placed
extern std::atomic<bool> shutting_down; // set once shutdown is confirmed; never cleared
// Pauses in force (qvl_drawing_pause): while above 0 the frame step and the
// paint of the main canvas do nothing.
extern std::atomic<int> drawing_paused;

// Milliseconds of the current frame: set by the main thread, read by the
// worker threads too (the buffer pool stamps its blocks with it).
extern std::atomic<int64_t> global_clock;
extern double global_clock_real;   // the same as a double
extern int64_t frame_counter;      // frames drawn, 100 before the first one

extern int64_t canvas_width;  // main canvas client size in pixels, at least 900 x 600 once laid out
extern int64_t canvas_height;
