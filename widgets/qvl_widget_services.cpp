/*
 * Plain functions that pass each call on to the text, receiver, skin, panel or spin control code;
 * their signatures name no widget type.
 */
#include "widgets/qvl_widget_services.h"

#include "widgets/qvl_gltext.h"
#include "widgets/qvl_panel.h"
#include "widgets/qvl_receiver_registry.h"
#include "widgets/qvl_skin.h"
#include "widgets/qvl_spinctrl.h"

#include <wx/event.h>

void create_gl_text()
{
    qvl_gltext::acquire();
}

void destroy_gl_text()
{
    qvl_gltext::release();
}

void acquire_receiver_registry()
{
    qvl_receiver_registry<wxMouseEvent>::acquire();
}

void release_receiver_registry()
{
    qvl_receiver_registry<wxMouseEvent>::release();
}

void create_skin()
{
    // Call destroy_skin before creating again, since the assignment does not free an earlier skin.
    the_skin = new qvl_skin;
}

void destroy_skin()
{
    delete the_skin;
    // Nulled so that a repeated destroy_skin deletes a null pointer, which does nothing.
    the_skin = nullptr;
}

void dispatch_to_receivers(wxMouseEvent& event)
{
    qvl_use<qvl_receiver_registry<wxMouseEvent>> registry;
    registry->dispatch(event);
}

void store_all_screen_rects()
{
    qvl_panel::store_all_screen_rects();
}

void clear_focused_spinctrl()
{
    focused_spinctrl.release();
}

void give_key_to_spinctrl(wxKeyEvent& event)
{
    // With no focused spin control the key is ignored here.
    if (focused_spinctrl)
        focused_spinctrl->on_key(event.GetKeyCode(), event.ShiftDown());
}
