/*
 * Turns a termination signal into a normal shutdown in two steps. The handler only notes the
 * request and wakes idle processing; the idle handler does the work, either ending one modal
 * dialog per pass or, once the main loop is the active one, calling the shutdown callback.
 */
#include "app/qvl_termination_signals.h"

#include "core/qvl_globals.h"
#include "core/qvl_log.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/toplevel.h>

#include <csignal>
#include <cstring>

namespace {

const int termination_signals[] = {SIGTERM, SIGINT};

// The signal handler is a plain function and gets no object, so it finds the instance here.
qvl_termination_signals* taking_signals = nullptr;

} // namespace

qvl_termination_signals::qvl_termination_signals(wxAppConsole& app, std::function<void()> shut_down)
    : app_(app), shut_down_(std::move(shut_down))
{
    taking_signals = this;
    for (const int signal : termination_signals)
        app_.SetSignalHandler(signal, &qvl_termination_signals::on_signal);
    app_.Bind(wxEVT_IDLE, &qvl_termination_signals::on_idle, this);
}

qvl_termination_signals::~qvl_termination_signals()
{
    app_.Unbind(wxEVT_IDLE, &qvl_termination_signals::on_idle, this);
    for (const int signal : termination_signals)
        app_.SetSignalHandler(signal, SIG_DFL);
    if (taking_signals == this)
        taking_signals = nullptr;
}

// Called by the windowing library on the main thread, not in the signal's
// own context.
void qvl_termination_signals::on_signal(int signal)
{
    // A repeated signal is neither logged nor recorded again.
    if (!taking_signals || taking_signals->requested_)
        return;
    QVL_INFO(wxString::Format("Shutting down: the program was asked to end (%s).", strsignal(signal)));
    taking_signals->requested_ = true;
    // Without this a loop with no events to handle would sleep on, and the request with it.
    wxWakeUpIdle();
}

void qvl_termination_signals::on_idle(wxIdleEvent& event)
{
    event.Skip();
    const wxEventLoopBase* main_loop = app_.GetMainLoop();
    // During startup the request stays set, so a later idle event still acts on it.
    if (!requested_ || !main_loop || starting_up || shutting_down)
        return;
    // A nested loop sits above the main loop on the stack; it must unwind before the shutdown, so
    // return and let the next idle event look again.
    if (wxEventLoopBase::GetActive() != main_loop) {
        if (wxDialog* dialog = innermost_modal_dialog())
            dialog->EndModal(wxID_CANCEL);
        return;
    }
    shut_down_();
}

wxDialog* qvl_termination_signals::innermost_modal_dialog()
{
    wxDialog* innermost = nullptr;
    for (wxWindow* window : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(window);
        if (dialog && dialog->IsModal())
            innermost = dialog;
    }
    return innermost;
}
