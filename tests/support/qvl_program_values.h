#pragma once
// The program's process-wide values (app/qvl_globals.h: the clocks, the frame
// counter, the start-up and shutdown flags, the canvas size), which tests set
// as the frame loop would: each test gives them back as it found them, since
// the tests of a suite share one process. The loads that wait for a frame
// step (core/qvl_pending_loads.h) end with the test too.
void qvl_install_program_values_listener();
