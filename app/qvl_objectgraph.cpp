#include "app/qvl_objectgraph.h"

#include "app/qvlGLCanvas.h"
#include "app/qvl_neighbour_services.h"
#include "app/qvl_timer.h"
#include "core/qvl_bufferpool.h"
#include "core/qvl_glcontext_guard.h"
#include "core/qvl_globals.h"
#include "core/qvl_pending_loads.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "media/qvl_mediamanager.h"
#include "mixer/qvl_render.h"
#include "video/qvl_audiomanager.h"
#include "widgets/qvl_widgetregistry.h"

#include <wx/utils.h>

qvl_bufferpool* graph_bufferpool = nullptr;
qvl_settings* graph_settings = nullptr;
qvl_audiomanager* graph_time_source = nullptr;
qvl_render* graph_render = nullptr;

namespace {

// One member of the teardown: whatever it throws, the next one still runs.
template <class Step>
void tear_down_member(Step step)
{
    try {
        step();
    } catch (...) {
    }
}

} // namespace

void qvlGLCanvas::create_object_graph()
{
    qvl_glcontext_guard context;
    qvl_use<qvl_settings> settings;
    global_clock = 0;
    // Before anything that may build a widget: widgets made without a
    // registry register nowhere.
    qvl_widgetregistry::create();
    graph_bufferpool = qvl_bufferpool::acquire();
    graph_settings = qvl_settings::acquire();
    register_tool_dialogs();
    create_gl_text();
    create_media_manager();
    graph_time_source = qvl_audiomanager::acquire();
    create_effects_manager();
    acquire_receiver_registry();
    acquire_address_resolver();
    create_track_and_layer_managers();
    graph_render = new qvl_render;
    bring_to_front(graph_render);
    create_set_and_editor();
    create_show_state();
    create_beat_panel();
    create_skin();
    create_osc_manager();
    create_input_devices();
    create_device_map();
    frame_timer_ = new qvl_timer;
    frame_timer_->Notify();
    uptime_.Start();
}

void qvlGLCanvas::destroy_object_graph()
{
    make_current();
    frame_timer_->Stop();
    delete frame_timer_;
    frame_timer_ = nullptr;
    wxMilliSleep(200);
    // What must be written is written first: a stop's deadline may end the
    // process before the rest of the teardown is done. The show's state is
    // taken before the loads that wait are dropped: a load half done is not
    // kept.
    tear_down_member([] {
        graph_settings->set_int("/stability/", "runcount",
                                graph_settings->get(qvl_ranges::run_count) + 1);
    });
    tear_down_member([] { graph_settings->save(); });
    tear_down_member(write_show_state);
    tear_down_member(destroy_show_state);
    qvl_pending_loads::clear();
    // The cache threads and the input devices' threads report to the
    // editor, the beat panel and the OSC manager: they stop before anything
    // else goes.
    tear_down_member([] {
        if (the_media_manager)
            the_media_manager->stop_threads();
    });
    tear_down_member(destroy_input_devices);
    tear_down_member(destroy_osc_manager);
    tear_down_member(release_address_resolver);
    tear_down_member([] {
        delete graph_render;
        graph_render = nullptr;
        qvl_widgetregistry::destroy();
    });
    tear_down_member(destroy_effects_manager);
    tear_down_member(destroy_media_manager);
    tear_down_member(destroy_skin);
    tear_down_member(destroy_gl_text);
    tear_down_member([] { qvl_audiomanager::release(graph_time_source); });
    tear_down_member(release_receiver_registry);
    tear_down_member([] { qvl_settings::release(graph_settings); });
    tear_down_member([] { qvl_bufferpool::release(graph_bufferpool); });
}
