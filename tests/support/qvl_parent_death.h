#pragma once
// For a process that a test forks: it ends when the test process ends, however
// that ends (a test killed by a signal leaves nothing of its own running).
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// Called in the forked child: sends the signal to the child when the thread
// that forked it ends, and ends the child at once when that parent is gone
// already. Fork from the main thread, which lives as long as the process.
void qvl_end_with_parent(pid_t parent, int signal);
// In a child: runs the program with the arguments (the first names it, looked
// up on PATH); ends the child with 127 when it cannot.
[[noreturn]] void qvl_exec(const std::vector<std::string>& arguments);
// Starts the program with the arguments in a child process that ends with
// the test process; the child first runs the preparation when given (e.g. to
// change its environment or output).
pid_t qvl_start_program(const std::vector<std::string>& arguments, const std::function<void()>& prepare = {});
