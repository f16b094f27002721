#include "app/qvl_stop.h"

#include "core/qvl_globals.h"
#include "core/qvl_log.h"
#include "core/qvl_private_tempfolder.h"
#include "core/qvl_settings.h"
#include "platform/qvl_toolkit_loop.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/toplevel.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

// SIGHUP comes with a closed terminal or a dropped remote session.
const int termination_signals[] = {SIGTERM, SIGINT, SIGHUP};
// How often the main thread's loops look at a stop.
const unsigned look_interval_ms = 20;
// How long the end waits for the settings store's locks: at the deadline the
// main thread may hold them.
const unsigned long settings_wait_ms = 500;
// A stop that began on the main thread (Exit) came with no signal.
const int no_signal = 0;
// The status of a process that lost its display.
const int display_lost_status = 1;
const int64_t nanoseconds_per_millisecond = 1000000;

// The monotonic clock as the signal handler may read it, in nanoseconds.
int64_t now_ns()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 * nanoseconds_per_millisecond + now.tv_nsec;
}

// What the signal handler, the stop's thread and the main thread share.
int wake_pipe[2] = {-1, -1};
std::atomic<int64_t> stop_moment{0}; // when the stop began; 0 before
std::atomic<int> stop_signal{no_signal};
std::atomic<bool> signals_taken{false};
std::mutex state_mutex;
std::condition_variable state_changed;
bool deadline_applies = true; // under state_mutex

// The main thread's own.
std::function<void()> shut_down_function;
bool shut_down_handed = false;
bool signal_logged = false;

// Begins the stop unless one began before; wakes the stop's thread. Safe in
// a signal handler.
void begin(int signal)
{
    int64_t none = 0;
    if (!stop_moment.compare_exchange_strong(none, now_ns()))
        return;
    stop_signal = signal;
    const char byte = 1;
    // Never blocks: a full pipe wakes the thread all the same.
    (void)!write(wake_pipe[1], &byte, 1);
}

void on_signal(int signal)
{
    const int saved = errno;
    begin(signal);
    errno = saved;
}

// Says on the standard error how long after its beginning the stop ends,
// and whether at its deadline, without the standard library's locks, which
// another thread may hold.
void tell_stop_time(const char* how)
{
    const int64_t began = stop_moment;
    if (began == 0)
        return;
    char line[128];
    const int length = std::snprintf(line, sizeof line, "The program ends %lld ms after it was asked to end%s.\n",
                                     static_cast<long long>((now_ns() - began) / nanoseconds_per_millisecond), how);
    if (length > 0)
        (void)!write(STDERR_FILENO, line, static_cast<size_t>(length));
}

// The stop's thread at the deadline: the main thread did not end the
// process in time.
[[noreturn]] void end_at_deadline()
{
    qvl_settings::write_if_held(settings_wait_ms);
    tell_stop_time(", at the stop's deadline");
    _exit(0);
}

// The modal dialog shown last; none when no dialog is modal.
wxDialog* innermost_modal_dialog()
{
    wxDialog* innermost = nullptr;
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(window);
        if (dialog && dialog->IsModal())
            innermost = dialog;
    }
    return innermost;
}

// Cancels the innermost boxes: the toolkit's own, which run above the
// program's, else the program's innermost modal dialog; whether one was open.
bool cancel_innermost_box()
{
    if (cancel_toolkit_boxes() > 0)
        return true;
    wxDialog* dialog = innermost_modal_dialog();
    if (!dialog)
        return false;
    dialog->EndModal(wxID_CANCEL);
    return true;
}

// Whether the main loop runs with no other loop inside it.
bool main_loop_runs_alone()
{
    const wxAppConsole* app = wxAppConsole::GetInstance();
    const wxEventLoopBase* main_loop = app ? app->GetMainLoop() : nullptr;
    return main_loop && wxEventLoopBase::GetActive() == main_loop;
}

// Called by every loop of the main thread once a stop began, until the
// process ends: cancels the boxes, then hands the shutdown to the main loop.
bool look_at_the_stop()
{
    const int signal = stop_signal;
    if (signal != no_signal && !signal_logged) {
        signal_logged = true;
        QVL_INFO(wxString::Format("Shutting down: the program was asked to end (%s).", strsignal(signal)));
    }
    if (cancel_innermost_box() || shut_down_handed || starting_up || !shut_down_function ||
        !main_loop_runs_alone())
        return true;
    shut_down_handed = true;
    try {
        shut_down_function();
    } catch (...) {
        // the deadline ends the process all the same
    }
    return true;
}

void run_stop_thread()
{
    char byte = 0;
    while (read(wake_pipe[0], &byte, 1) < 0 && errno == EINTR) {
    }
    {
        const std::lock_guard<std::mutex> lock(state_mutex);
    }
    state_changed.notify_all();
    call_in_toolkit_loops(look_interval_ms, look_at_the_stop);
    const std::chrono::steady_clock::time_point end{std::chrono::nanoseconds(stop_moment.load()) +
                                                    qvl_stop::deadline};
    std::unique_lock<std::mutex> lock(state_mutex);
    if (state_changed.wait_until(lock, end, [] { return !deadline_applies; }))
        return;
    lock.unlock();
    end_at_deadline();
}

} // namespace

void qvl_stop::take_signals()
{
    if (signals_taken.exchange(true) || pipe2(wake_pipe, O_CLOEXEC) != 0)
        return;
    fcntl(wake_pipe[1], F_SETFL, O_NONBLOCK);
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigset_t taken;
    sigemptyset(&taken);
    for (const int signal : termination_signals) {
        sigaction(signal, &action, nullptr);
        sigaddset(&taken, signal);
    }
    // A stop that came while whoever started the program held the signals
    // back begins now.
    pthread_sigmask(SIG_UNBLOCK, &taken, nullptr);
    std::thread(run_stop_thread).detach();
}

void qvl_stop::set_shut_down(std::function<void()> shut_down)
{
    shut_down_function = std::move(shut_down);
}

void qvl_stop::begin_here()
{
    shut_down_handed = true;
    begin(no_signal);
}

bool qvl_stop::begun()
{
    return stop_moment != 0;
}

bool qvl_stop::wait(std::chrono::milliseconds time)
{
    std::unique_lock<std::mutex> lock(state_mutex);
    return state_changed.wait_for(lock, time, [] { return stop_moment != 0; });
}

void qvl_stop::end_process(int code)
{
    qvl_settings::write_if_held(settings_wait_ms);
    remove_private_temp_folder();
    std::fflush(nullptr);
    tell_stop_time("");
    _exit(code);
}

void qvl_stop::end_at_display_loss(const std::function<void()>& write_state)
{
    begin(no_signal);
    const char line[] = "The display is lost (its X server ended or closed the connection): the show's state and "
                        "the settings are written before the program ends.\n";
    (void)!write(STDERR_FILENO, line, sizeof line - 1);
    try {
        write_state();
    } catch (...) {
        // the settings are written all the same
    }
    end_process(display_lost_status);
}

void qvl_stop::leave_end_to_caller()
{
    {
        const std::lock_guard<std::mutex> lock(state_mutex);
        deadline_applies = false;
    }
    state_changed.notify_all();
}
