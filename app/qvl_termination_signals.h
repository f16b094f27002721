#pragma once
// SIGTERM and SIGINT (a logout, a service stop, kill, Ctrl+C in a terminal)
// end the program in order, as Exit does but without the question: the
// settings and window places are saved and the show's unsaved work is kept
// as Exit keeps it. The signal is taken on the main thread once the main loop
// is idle; a modal dialog open then is cancelled first, the innermost first,
// so that the shutdown runs in the main loop with no dialog above it.
#include <wx/event.h>

#include <functional>

class wxAppConsole;
class wxDialog;
class wxIdleEvent;

class qvl_termination_signals : public wxEvtHandler {
public:
    // Takes both signals from now on; shut_down ends the program.
    qvl_termination_signals(wxAppConsole& app, std::function<void()> shut_down);
    ~qvl_termination_signals() override;
    qvl_termination_signals(const qvl_termination_signals&) = delete;
    qvl_termination_signals& operator=(const qvl_termination_signals&) = delete;

private:
    static void on_signal(int signal);
    void on_idle(wxIdleEvent& event);
    // The modal dialog shown last, none when no dialog is modal.
    static wxDialog* innermost_modal_dialog();

    wxAppConsole& app_;
    std::function<void()> shut_down_;
    bool requested_ = false;
};
