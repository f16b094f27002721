#pragma once
// A stop of the program: SIGTERM, SIGINT or SIGHUP (a logout, a service stop,
// kill, Ctrl+C in a terminal, a closed terminal or a dropped remote session),
// or Exit once the operator confirmed it. A stop begins at once, whatever the
// program is doing: the main thread is asked through every loop it runs (its
// main loop and the loop of any box, the toolkit's own boxes included); each
// box open then is cancelled, the innermost first, and the shutdown runs in
// the main loop as Exit's does, without the question and the password. A stop
// during start-up ends the start at its next step. What must be written is
// written first (the settings, the show's state with its unsaved work); then
// the process ends without waiting for the windowing system or the libraries'
// own teardown. Whatever the main thread does, the process ends at the
// deadline: the settings still held are written then, and the shutdown's other
// work is left undone.
#include <chrono>
#include <functional>

class qvl_stop {
public:
    // From a stop's beginning to the end of the process at the latest.
    static constexpr std::chrono::milliseconds deadline{4000};

    // From the first line of main on, SIGTERM, SIGINT and SIGHUP begin a
    // stop, also one that waits because whoever started the program held
    // them back; once taken they stay taken (calling again changes nothing).
    static void take_signals();
    // The shutdown that a stop hands to the main loop once no box is open.
    static void set_shut_down(std::function<void()> shut_down);
    // The main thread is stopping now (Exit confirmed, or the shutdown a
    // stop handed over): the deadline runs from here unless it already runs.
    static void begin_here();
    // Whether a stop began.
    static bool begun();
    // Waits for at most the time given; true when a stop began by then.
    static bool wait(std::chrono::milliseconds time);
    // Ends the process with the code: writes the settings still held,
    // removes the private temporary folder and says on the standard error
    // how long after its beginning the stop ends. Main thread.
    [[noreturn]] static void end_process(int code);
    // The display is lost (the X server is gone or closed the connection):
    // the stop begins and its deadline runs, the standard error says so,
    // write_state writes what was kept of the show, then the process ends
    // as end_process does, with status 1. Any thread.
    [[noreturn]] static void end_at_display_loss(const std::function<void()>& write_state);
    // The caller ends the process itself, after checks of its own: the
    // deadline no longer applies (the program's test harness).
    static void leave_end_to_caller();
};
