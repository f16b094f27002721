#pragma once
// The windowing library for tests: started on first use, with log records
// going to stderr instead of message boxes.

class wxRadioBox;

// Starts the windowing library once per test process (needs DISPLAY).
void qvl_test_gui();

// Runs the event loop for the given time, so timers fire and windows paint.
void qvl_run_events(int milliseconds);

// A click on entry n of the radio box, as the user makes it.
void qvl_choose_radio(wxRadioBox* radio, int n);
