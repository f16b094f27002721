/*
 * Builds the wxWidgets controls, rows and pages that the settings dialogs share, and arranges a
 * finished dialog around its notebook. Each window is given its parent at construction; the parent
 * destroys it, so callers may keep plain pointers. A row sizer has no such parent and stays the
 * caller's until it is put into another sizer or set on a window.
 */
#include "dialogs/preferences/qvl_preference_controls.h"

#include "core/qvl_number_validator.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <algorithm>

namespace {

constexpr int button_border = 5;

} // namespace

wxSpinCtrl* qvl_preference_spin(wxWindow* parent, wxWindowID id, int low, int high, int value, int min_width)
{
    auto* spin = new wxSpinCtrl(parent, id, wxString::Format("%d", value), wxDefaultPosition, wxDefaultSize,
                                wxSP_ARROW_KEYS, low, high, value);
    // The larger width wins: with a best width of 90, a min_width of 60 gives 90 and one of 120
    // gives 120. wxDefaultCoord is -1 and so leaves the best width.
    spin->SetMinSize(wxSize(std::max(min_width, spin->GetBestSize().x), wxDefaultCoord));
    qvl_number_validator::attach(spin);
    return spin;
}

wxSpinCtrl* qvl_preference_spin(wxWindow* parent, wxWindowID id, const qvl_int_setting& setting, int min_width,
                                int offset)
{
    // Range and default move together: with an offset of 1, a setting from 0 to 9 is shown as 1 to
    // 10.
    return qvl_preference_spin(parent, id, setting.least + offset, setting.most + offset, setting.fallback + offset,
                               min_width);
}

wxCheckBox* qvl_preference_check(wxWindow* parent, wxWindowID id, const wxString& label)
{
    return new wxCheckBox(parent, id, label);
}

wxStaticText* qvl_preference_label(wxWindow* parent, const wxString& text)
{
    return new wxStaticText(parent, wxID_ANY, text);
}

wxBoxSizer* qvl_preference_row(std::initializer_list<wxWindow*> controls, int border)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    for (wxWindow* control : controls)
        row->Add(control, 0, wxALL | wxALIGN_CENTER_VERTICAL, border);
    return row;
}

wxPanel* qvl_preference_page(wxNotebook* notebook)
{
    return new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
}

wxStaticBox* qvl_preference_group(wxWindow* parent, const wxString& caption)
{
    return new wxStaticBox(parent, wxID_ANY, caption);
}

void qvl_lay_out_settings_dialog(wxDialog* dialog, wxNotebook* notebook, wxWindow* marks_line, wxButton* ok,
                                 wxButton* cancel)
{
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(ok, 0, wxALL, button_border);
    buttons->Add(cancel, 0, wxALL, button_border);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // Only the notebook has a proportion above zero, so it alone takes up extra height.
    sizer->Add(notebook, 1, wxEXPAND);
    sizer->Add(marks_line, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, button_border);
    sizer->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);
    dialog->SetSizer(sizer);
    dialog->Layout();
    dialog->Centre(wxBOTH);
}
