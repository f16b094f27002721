/*
 * Starts wxWidgets once for a test process and then stands in for the user and the main loop. A
 * test calls the starter first; after that nothing is dispatched unless one of the waiting
 * functions pumps events. The waiting functions and the key helpers all end in the same pump,
 * which borrows the loop already active or supplies its own, so they work inside and outside a
 * running loop.
 */
#include "tests/support/qvl_test_gui.h"

#include "tests/support/qvl_private_display.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/radiobox.h>
#include <wx/settings.h>
#include <wx/stopwatch.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class qvl_test_app : public wxApp {
public:
    bool OnInit() override { return true; }
};

// Nothing of the windowing library can be used: ends the test program with
// the reason instead of letting its first window crash it.
[[noreturn]] void stop_without_windows(const std::string& reason)
{
    std::fprintf(stderr, "%s\n", reason.c_str());
    std::fflush(nullptr);
    std::_Exit(1);
}

} // namespace

void qvl_test_gui()
{
    static bool started = false;
    if (started)
        return;
    // Set before the start is tried, so a failed CallOnInit is reported once and later calls
    // return at once.
    started = true;
    qvl_own_display_if_asked();
    const char* display = std::getenv("DISPLAY");
    if (!display)
        stop_without_windows("tests that open windows need an X display (run them through scripts/run-tests.sh)");
    static int argc = 1;
    static char name[] = "quorvelle-test";
    static char* argv[] = {name, nullptr};
    // Must come before wxEntryStart, which would otherwise create an application object itself.
    wxApp::SetInstance(new qvl_test_app);
    if (!wxEntryStart(argc, argv))
        stop_without_windows(std::string("the windowing library could not start on display ") + display);
    ASSERT_TRUE(wxTheApp->CallOnInit());
    // SetActiveTarget hands back the previous target, which the caller then owns.
    delete wxLog::SetActiveTarget(new wxLogStderr);
}

void qvl_run_events(int milliseconds)
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    static wxEventLoop own_loop;
    // Makes the loop active for this call only; the destructor puts back the one that was active
    // before.
    wxEventLoopActivator activate(loop ? loop : &own_loop);
    // At least one pass, however long the process waits for the processor:
    // what is pending now is always handled.
    wxStopWatch watch;
    do {
        wxEventLoopBase* active = wxEventLoopBase::GetActive();
        while (active->Pending())
            active->Dispatch();
        if (wxTheApp)
            wxTheApp->ProcessPendingEvents();
        active->ProcessIdle();
        wxMilliSleep(1);
    } while (watch.Time() < milliseconds);
}

bool qvl_run_events_until(const std::function<bool()>& condition, int limit_ms)
{
    wxStopWatch watch;
    while (!condition()) {
        // Looked at only after the condition failed, so a condition that already holds succeeds
        // even with a limit of 0.
        if (watch.Time() >= limit_ms)
            return false;
        qvl_run_events(1);
    }
    return true;
}

bool qvl_run_events_while_growing(const std::function<bool()>& condition, const std::function<int64_t()>& done,
                                  int limit_ms)
{
    wxStopWatch watch;
    int64_t last = done();
    while (!condition()) {
        const int64_t now = done();
        if (now != last) {
            last = now;
            // Restarts the clock from zero: with a limit of 100 ms, a count that changes every 50
            // ms is never given up on.
            watch.Start();
        } else if (watch.Time() >= limit_ms) {
            return false;
        }
        qvl_run_events(1);
    }
    return true;
}

void qvl_sync_with_x_server()
{
    // False keeps the events in the queue, for the pass below to handle.
    XSync(static_cast<Display*>(wxGetDisplay()), False);
    qvl_run_events(0);
}

namespace {

void hold_modifier(wxKeyCode key, bool down)
{
    if (wxGetKeyState(key) == down)
        return;
    wxUIActionSimulator keyboard;
    if (down)
        keyboard.KeyDown(key);
    else
        keyboard.KeyUp(key);
    qvl_run_events_until([key, down] { return wxGetKeyState(key) == down; });
}

} // namespace

void qvl_hold_shift(bool down)
{
    hold_modifier(WXK_SHIFT, down);
}

void qvl_hold_control(bool down)
{
    hold_modifier(WXK_CONTROL, down);
}

void qvl_choose_radio(wxRadioBox* radio, int n)
{
    // SetSelection sends no event, so the handlers are run by hand, after the new selection is in
    // place.
    radio->SetSelection(n);
    wxCommandEvent event(wxEVT_RADIOBOX, radio->GetId());
    event.SetEventObject(radio);
    event.SetInt(n);
    radio->GetEventHandler()->ProcessEvent(event);
}

void qvl_choose_menu_item(wxFrame& frame, int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame.GetMenuBar());
    frame.ProcessWindowEvent(event);
}

void qvl_wait_out_double_click(std::chrono::steady_clock::time_point last_press)
{
    const std::chrono::milliseconds double_click(wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC));
    // With a double-click time of 400 ms and a press 150 ms ago, this pumps events for about 250
    // ms more.
    qvl_run_events_until([&] { return std::chrono::steady_clock::now() - last_press > double_click; });
}
