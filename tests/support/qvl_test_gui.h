#pragma once
// The windowing library for tests: started on first use, with log records
// going to stderr instead of message boxes.

#include <chrono>
#include <cstdint>
#include <functional>

class wxFrame;
class wxRadioBox;

// How long a test waits for something the program does by itself (frames,
// worker threads, timers) before it counts as not done: long enough for a
// loaded machine, so that no test depends on the machine's speed.
inline constexpr int qvl_wait_limit_ms = 60000;

// Starts the windowing library once per test process (needs DISPLAY).
void qvl_test_gui();

// Runs the event loop for the given time, so timers fire and windows paint;
// what is pending when it is called is handled however short the time.
void qvl_run_events(int milliseconds);

// Runs the event loop until the condition holds, at most limit_ms; returns
// whether it holds.
bool qvl_run_events_until(const std::function<bool()>& condition, int limit_ms = qvl_wait_limit_ms);
// The same for work that a slow build takes long over: polls until the
// condition holds as long as the count of what is done keeps changing; false
// when it stood still for limit_ms.
bool qvl_run_events_while_growing(const std::function<bool()>& condition, const std::function<int64_t()>& done,
                                  int limit_ms = qvl_wait_limit_ms);

// Waits until the X server has handled every request made so far (moves,
// sizes) and handles the events it sent back for them: what a request sets
// off is done, however long the server took.
void qvl_sync_with_x_server();

// A click on entry n of the radio box, as the user makes it.
void qvl_choose_radio(wxRadioBox* radio, int n);
// The menu item of the id chosen in the frame's menu bar: its menu event
// goes to the frame as choosing it sends it.
void qvl_choose_menu_item(wxFrame& frame, int id);

// Holds Shift on the X keyboard (or lets it go) until the program sees it.
void qvl_hold_shift(bool down);
// The same for Ctrl.
void qvl_hold_control(bool down);

// Runs events until a press of the button cannot make a double click with
// the press the program saw at last_press: two presses at one place within
// the toolkit's double-click time are one double click, however long the
// machine's load made the time between them look to the test.
void qvl_wait_out_double_click(std::chrono::steady_clock::time_point last_press);
