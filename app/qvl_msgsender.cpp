/*
 * Posts an idle event to the main window about every 5 ms until the thread is told to stop.
 */
#include "app/qvl_msgsender.h"

#include "app/qvlApp.h"
#include "app/qvlFrame.h"

#include <wx/event.h>

wxThread::ExitCode msgsender::Entry()
{
    while (!TestDestroy()) {
        wxIdleEvent idle;
        idle.SetId(0);
        if (qvlFrame* frame = the_main_frame())
            frame->GetEventHandler()->AddPendingEvent(idle);
        wxMilliSleep(5);
    }
    return 0;
}
