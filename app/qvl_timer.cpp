/*
 * Paces the drawing by the framerate setting, read anew at each tick, so that a change takes hold
 * at the next one.
 */
#include "app/qvl_timer.h"

#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "app/qvlGLCanvas.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "widgets/qvl_framestats.h"

void qvl_timer::Notify()
{
    qvlFrame* frame = the_main_frame();
    if (!frame)
        return;
    qvl_use<qvl_settings> settings;
    const int framerate = settings->get(qvl_ranges::framerate);
    Start(pacer_.next_interval(framerate, get_last_frame_interval()), wxTIMER_CONTINUOUS);

    qvlGLCanvas* canvas = frame->canvas();
    if (!canvas)
        return;
    // In mode 0 a tick draws nothing while the previous frame event is still waiting, which keeps
    // events from piling up.
    const bool post_always = settings->get(qvl_ranges::frame_mode) != 0;
    if (!post_always && canvas->frame_event_pending())
        return;
    canvas->update_clock();
    canvas->Refresh(true);
    canvas->Update();
    canvas->post_frame_event();
}
