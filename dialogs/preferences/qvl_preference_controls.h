#pragma once
// Small makers of the controls that the settings dialogs build by the dozen.
#include "core/qvl_ranged_setting.h"

#include <wx/defs.h>
#include <wx/string.h>

#include <initializer_list>

class wxBoxSizer;
class wxButton;
class wxCheckBox;
class wxDialog;
class wxNotebook;
class wxPanel;
class wxSpinCtrl;
class wxStaticBox;
class wxStaticText;
class wxWindow;

// A spin field with arrow keys, at least min_width pixels wide and always
// wide enough for its own buttons beside the number; it refuses what lies
// beyond its range where it is typed.
wxSpinCtrl* qvl_preference_spin(wxWindow* parent, wxWindowID id, int low, int high, int value,
                                int min_width = wxDefaultCoord);
// The same for a setting, with its range and default, shown plus the
// offset.
wxSpinCtrl* qvl_preference_spin(wxWindow* parent, wxWindowID id, const qvl_int_setting& setting,
                                int min_width = wxDefaultCoord, int offset = 0);

wxCheckBox* qvl_preference_check(wxWindow* parent, wxWindowID id, const wxString& label);

wxStaticText* qvl_preference_label(wxWindow* parent, const wxString& text);

// A row of controls, each with a border all round and centred vertically.
wxBoxSizer* qvl_preference_row(std::initializer_list<wxWindow*> controls, int border = 5);

// A notebook page of a settings dialog.
wxPanel* qvl_preference_page(wxNotebook* notebook);

// The box of a group of controls on a page.
wxStaticBox* qvl_preference_group(wxWindow* parent, const wxString& caption);

// The dialog's notebook, stretching, above the line of the marks it uses
// and a centred row of OK and Cancel;
// laid out and centred on the screen.
void qvl_lay_out_settings_dialog(wxDialog* dialog, wxNotebook* notebook, wxWindow* marks_line, wxButton* ok,
                                 wxButton* cancel);
