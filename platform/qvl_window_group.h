#pragma once
// A top-level window that stays usable while a modal dialog of the program
// runs. The windowing toolkit (GTK) hands a modal dialog the pointer and the
// keys of every window of its window group; a window in a group of its own
// keeps its input.

// Gives the toolkit's window (what wxWindow::GetHandle returns for a
// top-level window) a window group of its own; returns false when the
// toolkit offers none.
bool own_window_group(void* native_window);
