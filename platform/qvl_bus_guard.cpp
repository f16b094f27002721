/*
 * Runs a body so that a SIGBUS on its thread jumps back out of it and yields false.
 */
#include "platform/qvl_bus_guard.h"

#include <csetjmp>
#include <csignal>
#include <mutex>

namespace {

// The read of the calling thread that a fault ends, when one runs.
thread_local sigjmp_buf* running_read = nullptr;

void on_bus_fault(int signal_number)
{
    if (running_read)
        siglongjmp(*running_read, 1);
    // With the default action restored and the signal not blocked, raising it again ends the
    // process.
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

void install_handler()
{
    struct sigaction action {};
    action.sa_handler = on_bus_fault;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_NODEFER;
    sigaction(SIGBUS, &action, nullptr);
}

} // namespace

bool qvl_bus_guard::read(const std::function<void()>& body)
{
    static std::once_flag installed;
    std::call_once(installed, install_handler);
    sigjmp_buf jump;
    if (sigsetjmp(jump, 1) != 0) {
        running_read = nullptr;
        return false;
    }
    // Set only once sigsetjmp has filled the buffer, as the handler jumps through it.
    running_read = &jump;
    body();
    running_read = nullptr;
    return true;
}
