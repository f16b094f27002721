/*
 * Plays a user's action on a control without a pointer. Setting a value from code sends none of
 * these events, so the value is set first and the event is then built by hand; its handlers have
 * run when the helper returns.
 */
#include "tests/support/qvl_user_input.h"

#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>

namespace {

void send(wxWindow* control, wxEvent& event)
{
    event.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(event);
}

} // namespace

void qvl_click_check(wxCheckBox* box, bool ticked)
{
    box->SetValue(ticked);
    wxCommandEvent clicked(wxEVT_CHECKBOX, box->GetId());
    clicked.SetInt(ticked);
    send(box, clicked);
}

void qvl_click_button(wxWindow* button)
{
    wxCommandEvent clicked(wxEVT_BUTTON, button->GetId());
    send(button, clicked);
}

void qvl_choose_radio_button(wxRadioButton* radio)
{
    radio->SetValue(true);
    wxCommandEvent chosen(wxEVT_RADIOBUTTON, radio->GetId());
    chosen.SetInt(1);
    send(radio, chosen);
}

void qvl_enter_spin(wxSpinCtrl* spin, int value)
{
    spin->SetValue(value);
    wxSpinEvent changed(wxEVT_SPINCTRL, spin->GetId());
    // Read back from the spin control, which may have limited the value to its range.
    changed.SetPosition(spin->GetValue());
    send(spin, changed);
}

void qvl_activate_row(wxListCtrl* list, long row)
{
    wxListEvent activated(wxEVT_LIST_ITEM_ACTIVATED, list->GetId());
    // Handlers may read the row from GetIndex or from GetItem, so both carry it.
    activated.m_itemIndex = row;
    activated.m_item.SetId(row);
    send(list, activated);
}
