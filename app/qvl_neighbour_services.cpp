#include "app/qvl_neighbour_services.h"

#include "io/qvl_osc.h"
#include "media/qvl_mediamanager.h"
#include "mixer/qvl_effectsmanager.h"
#include "mixer/qvl_trackmanager.h"
#include "widgets/qvl_addressresolver.h"
#include "widgets/qvl_eventreceiver.h"
#include "widgets/qvl_gltext.h"
#include "widgets/qvl_panel.h"
#include "widgets/qvl_skin.h"
#include "widgets/qvl_spinctrl.h"
#include "widgets/qvl_widget.h"

#include <wx/event.h>

// A body stays empty until the subsystem named in the header fills it.

void create_gl_text()
{
    qvl_gltext::acquire();
}

void create_media_manager()
{
    new qvl_mediamanager;
}

void create_effects_manager()
{
    new qvl_effectsmanager;
}

void acquire_receiver_registry()
{
    qvl_receiver_registry<wxMouseEvent>::acquire();
}

void acquire_address_resolver()
{
    qvl_addressresolver::acquire();
}

void create_track_and_layer_managers()
{
    bring_to_front(new qvl_trackmanager);
}

void create_set_and_editor()
{
}

void create_beat_panel()
{
}

void create_skin()
{
    the_skin = new qvl_skin;
}

void create_osc_manager()
{
    new qvl_osc;
}

void create_input_devices()
{
}

void create_device_map()
{
}

void save_last_set()
{
}

void destroy_osc_manager()
{
    delete qvl_osc::instance();
}

void destroy_input_devices()
{
}

void release_address_resolver()
{
    qvl_addressresolver::release();
}

void destroy_effects_manager()
{
    delete qvl_effectsmanager::instance();
}

void destroy_media_manager()
{
    delete the_media_manager;
}

void destroy_skin()
{
    delete the_skin;
    the_skin = nullptr;
}

void destroy_gl_text()
{
    qvl_gltext::release();
}

void release_receiver_registry()
{
    qvl_receiver_registry<wxMouseEvent>::release();
}

void poll_osc()
{
}

void update_media()
{
    if (the_media_manager)
        the_media_manager->update();
}

void media_housekeeping()
{
    if (the_media_manager)
        the_media_manager->housekeeping();
}

void process_io_events()
{
}

void lay_out_top_level_widgets(float gui_height, float)
{
    if (qvl_trackmanager* tracks = qvl_trackmanager::instance())
        tracks->set_bbox(8.5f, gui_height / 2, 15, gui_height / 2 + 2.5f);
}

void store_all_screen_rects()
{
    qvl_panel::store_all_screen_rects();
}

void refresh_media_after_resize()
{
    if (the_media_manager)
        the_media_manager->refresh_after_resize();
}

void dispatch_to_receivers(wxMouseEvent& event)
{
    qvl_use<qvl_receiver_registry<wxMouseEvent>> registry;
    registry->dispatch(event);
}

void nudge_wheel_target(const wxString& address, double step)
{
    qvl_use<qvl_addressresolver> resolver;
    const qvl_ptr<qvl_widget> target = resolver->resolve(address);
    if (target)
        target->set_value(static_cast<float>(target->get_value() + step));
}

void clear_focused_spinctrl()
{
    focused_spinctrl.release();
}

void give_key_to_spinctrl(wxKeyEvent& event)
{
    if (focused_spinctrl)
        focused_spinctrl->on_key(event.GetKeyCode(), event.ShiftDown());
}

void give_key_to_keyboard(wxKeyEvent&, bool)
{
}

void open_start_document(const wxString&)
{
}

void simulate_event_list(const wxString&)
{
}

void fire_system_start_event()
{
}

bool password_gate_passes()
{
    return true;
}

void load_set_file(const wxString&)
{
}

void open_media_files_at(const wxArrayString& names, int x, int y)
{
    if (the_media_manager)
        the_media_manager->open_files_at(names, x, y);
}
