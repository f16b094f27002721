#pragma once
// What a user's click or entry in a control sends: the control takes the
// value and its event goes to the control's handlers and on to its parents,
// as the toolkit sends it.
class wxCheckBox;
class wxListCtrl;
class wxRadioButton;
class wxSpinCtrl;
class wxWindow;

void qvl_click_check(wxCheckBox* box, bool ticked);
void qvl_click_button(wxWindow* button);
void qvl_choose_radio_button(wxRadioButton* radio);
void qvl_enter_spin(wxSpinCtrl* spin, int value);
// A double click (or Return) on the row.
void qvl_activate_row(wxListCtrl* list, long row);
