#pragma once
// For a process that a test forks: it ends when the test process ends, however
// that ends (a test killed by a signal leaves nothing of its own running).
#include <sys/types.h>

// Called in the forked child: sends the signal to the child when the thread
// that forked it ends, and ends the child at once when that parent is gone
// already. Fork from the main thread, which lives as long as the process.
void qvl_end_with_parent(pid_t parent, int signal);
