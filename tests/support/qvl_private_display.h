#pragma once
// An X server of the test's own (Xvfb) for the life of the object: tests
// that click with the real pointer or read window pixels from the screen run
// there, so windows of tests running at the same time cannot get in the way.
// DISPLAY points at it while the object lives; make it before the windowing
// library opens its display (e.g. before qvl_run_app forks the program), on
// the main thread. The server also ends when the test process is killed.
#include <string>
#include <sys/types.h>

// When the environment variable QVL_TEST_OWN_DISPLAY is set (CTest sets it
// for tests that need a display of their own), or when the calling thread
// runs on a machine of a network-namespace pair, starts one private display
// for the rest of the process; it stops when the process ends. A program in a
// network namespace needs an X server started there: a server's abstract
// socket is seen only in the namespace it listens in, and its socket file in
// /tmp/.X11-unix is taken over by every server that starts elsewhere with
// the same display number.
void qvl_own_display_if_asked();

class qvl_private_display {
public:
    qvl_private_display();
    ~qvl_private_display();
    qvl_private_display(const qvl_private_display&) = delete;
    qvl_private_display& operator=(const qvl_private_display&) = delete;

    bool running() const { return server_ > 0; }
    // The server's process id (-1 when it did not start).
    pid_t server() const { return server_; }

private:
    pid_t server_ = -1;
    std::string previous_display_;
    bool had_display_ = false;
};
