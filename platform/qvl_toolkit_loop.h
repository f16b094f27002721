#pragma once
// What the program asks of the windowing toolkit (GTK) past the windowing
// library: a call that every loop of the main thread makes, the program's
// main loop as well as the loop in which the toolkit runs a box of its own,
// and the answer Cancel to the toolkit's boxes.

// Has the main thread's loops call the function every interval, before their
// other events, for as long as it answers true; callable from any thread,
// also before the toolkit starts. False when the toolkit offers no such call.
bool call_in_toolkit_loops(unsigned interval_ms, bool (*function)());

// Answers Cancel to every box of the toolkit that shows (its message boxes
// and file dialogs, also those that it runs in a loop of its own); how many
// it answered. Main thread.
int cancel_toolkit_boxes();
