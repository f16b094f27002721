#include "tests/support/qvl_test_gui.h"

#include "tests/support/qvl_private_display.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/radiobox.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace {

// A busy X server may turn a connection away for a moment, and the windowing
// library cannot be started a second time in a process: wait until the
// display takes connections (at most 10 s) before starting it.
void wait_for_display()
{
    for (int tries = 0; tries < 100; ++tries) {
        if (Display* display = XOpenDisplay(nullptr)) {
            XCloseDisplay(display);
            return;
        }
        wxMilliSleep(100);
    }
}

class qvl_test_app : public wxApp {
public:
    bool OnInit() override { return true; }
};

} // namespace

void qvl_test_gui()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    qvl_own_display_if_asked();
    if (!std::getenv("DISPLAY"))
        FAIL() << "tests that open windows need an X display (run them through scripts/run-tests.sh)";
    static int argc = 1;
    static char name[] = "quorvelle-test";
    static char* argv[] = {name, nullptr};
    wait_for_display();
    wxApp::SetInstance(new qvl_test_app);
    ASSERT_TRUE(wxEntryStart(argc, argv));
    ASSERT_TRUE(wxTheApp->CallOnInit());
    delete wxLog::SetActiveTarget(new wxLogStderr);
}

void qvl_run_events(int milliseconds)
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    static wxEventLoop own_loop;
    wxEventLoopActivator activate(loop ? loop : &own_loop);
    wxStopWatch watch;
    while (watch.Time() < milliseconds) {
        wxEventLoopBase* active = wxEventLoopBase::GetActive();
        while (active->Pending())
            active->Dispatch();
        if (wxTheApp)
            wxTheApp->ProcessPendingEvents();
        active->ProcessIdle();
        wxMilliSleep(1);
    }
}

bool qvl_run_events_until(const std::function<bool()>& condition, int bound_milliseconds)
{
    const int step = 20;
    for (int waited = 0; waited < bound_milliseconds; waited += step) {
        if (condition())
            return true;
        qvl_run_events(step);
    }
    return condition();
}

void qvl_choose_radio(wxRadioBox* radio, int n)
{
    radio->SetSelection(n);
    wxCommandEvent event(wxEVT_RADIOBOX, radio->GetId());
    event.SetEventObject(radio);
    event.SetInt(n);
    radio->GetEventHandler()->ProcessEvent(event);
}
