#pragma once
// The windowing library for tests: started on first use, with log records
// going to stderr instead of message boxes.

#include <functional>

class wxRadioBox;

// Starts the windowing library once per test process (needs DISPLAY).
void qvl_test_gui();

// Runs the event loop for the given time, so timers fire and windows paint.
void qvl_run_events(int milliseconds);

// Runs the event loop until the condition holds, at most for the given time
// (a generous bound: a loaded machine may be slow); whether it held.
bool qvl_run_events_until(const std::function<bool()>& condition, int bound_milliseconds);

// A click on entry n of the radio box, as the user makes it.
void qvl_choose_radio(wxRadioBox* radio, int n);
