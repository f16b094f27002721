/*
 * Builds a two-page dialog with two behaviours of its own: the watchdog box greys or frees its two
 * fields, and the password button runs a prompt that outside code supplies. Construction has a
 * fixed order. The controls are made, then given starting values, then placed in sizers, and the
 * later steps use pointers that the first one sets. The starting values are built-in defaults, not
 * stored settings. The prompt is shared by the instances of the dialog and has to be set through
 * set_password_prompt before the button does anything.
 */
#include "dialogs/preferences/qvl_dialogperfstab.h"

#include "dialogs/tools/qvl_setting_marks.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

const int perfstab_border = 5;
const int perfstab_field_min_width = 250;
const wxSize perfstab_radio_spacer(20, 20);

// Holds the one prompt that the dialogs share. The function-local static is built on the first
// call, so the prompt can be set before a dialog exists. It starts out empty, and on_set_password
// tests for that.
std::function<void()>& password_prompt()
{
    static std::function<void()> prompt;
    return prompt;
}

// The starting value comes before the limits, as in wxSlider: 25, 1, 100 starts at 25 in a range
// from 1 to 100.
wxSlider* perfstab_slider(wxWindow* parent, int id, int value, int low, int high)
{
    return new wxSlider(parent, id, value, low, high, wxDefaultPosition, wxDefaultSize,
                        wxSL_HORIZONTAL | wxSL_LABELS | wxSL_MIN_MAX_LABELS);
}

// The 0 after the items is the major dimension. With wxRA_SPECIFY_COLS it means as many columns as
// items, so the two choices stand side by side.
wxRadioBox* perfstab_radio(wxWindow* parent, const wxString& label, const wxString& first, const wxString& second)
{
    const wxString items[] = {first, second};
    return new wxRadioBox(parent, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 2, items, 0,
                          wxRA_SPECIFY_COLS);
}

} // namespace

// OK and Cancel need no entries, because wxDialog itself ends the dialog for wxID_OK and
// wxID_CANCEL.
wxBEGIN_EVENT_TABLE(qvl_dialogperfstab, wxDialog)
    EVT_BUTTON(id_set_password, qvl_dialogperfstab::on_set_password_button)
    EVT_CHECKBOX(id_watchdog, qvl_dialogperfstab::on_watchdog_toggled)
wxEND_EVENT_TABLE()

qvl_dialogperfstab::qvl_dialogperfstab(wxWindow* parent, wxWindowID id, const wxString& title,
                                       const wxPoint& position, const wxSize& size)
    : wxDialog(parent, id, title, position, size, wxDEFAULT_DIALOG_STYLE)
{
    create_controls();
    set_properties();
    do_layout();
}

void qvl_dialogperfstab::set_password_prompt(const std::function<void()>& prompt)
{
    password_prompt() = prompt;
}

void qvl_dialogperfstab::create_controls()
{
    // The pages are children of the notebook, as AddPage requires. The two static boxes are
    // siblings of the controls they surround, not their parents, and are made first so that they
    // lie beneath them.
    notebook = new wxNotebook(this, wxID_ANY);
    performance_page = new wxPanel(notebook);
    stability_page = new wxPanel(notebook);
    program_box = new wxStaticBox(stability_page, wxID_ANY,
                                  _("1. A program(or script) to run and 2. The directory to run in"));
    password_box = new wxStaticBox(stability_page, wxID_ANY, _("Protect settings with password"));
    // The position here is the selection index, from 0 for "Show nothing" to 3 for "Show
    // informations". A new level needs the count 4 raised too, and one put in the middle shifts
    // the later indices.
    const wxString levels[] = {_("Show nothing"), _("Show errors"), _("Show warnings"), _("Show informations")};
    loglevel_choice = new wxChoice(stability_page, wxID_ANY, wxDefaultPosition, wxDefaultSize, 4, levels);
    crash_callback_check = new wxCheckBox(stability_page, id_crash_callback, _("Enable crash callback(r)"));
    set_password_button = new wxButton(stability_page, id_set_password, _("Set password"));
    watchdog_check = new wxCheckBox(stability_page, id_watchdog, _("Enable watchdog(r)"));
    program_text = new wxTextCtrl(stability_page, id_program, wxEmptyString);
    folder_text = new wxTextCtrl(stability_page, id_folder, wxEmptyString);
    vsync_label = new wxStaticText(performance_page, wxID_ANY, _("Enable OpenGL VSync(r)"));
    vsync_check = new wxCheckBox(performance_page, id_vsync, _("(reduces horizontal tearing in fast moving footage)"));
    framerate_label = new wxStaticText(performance_page, wxID_ANY, _("Target Frame Rate(r)(p)"));
    framerate_slider = perfstab_slider(performance_page, id_framerate, 25, 1, 100);
    antialiasing_label = new wxStaticText(performance_page, wxID_ANY, _("Output Antialiasing(r)"));
    antialiasing_slider = perfstab_slider(performance_page, id_antialiasing, 0, 0, 16);
    lookahead_label = new wxStaticText(performance_page, wxID_ANY, _("Video Disk Lookahead(r)"));
    lookahead_slider = perfstab_slider(performance_page, id_lookahead, 8, 0, 10);
    mode_radio = perfstab_radio(performance_page, _("VJ or Mediaserver Mode"), _("VJ"), _("Mediaserver"));
    rendering_radio = perfstab_radio(performance_page, _("Rendering Mode (r)"), _("Linear - default"), _("Block"));
    marks_line = qvl_setting_marks_line(this, {qvl_setting_mark::restart, qvl_setting_mark::performance});
    ok_button = new wxButton(this, wxID_OK);
    cancel_button = new wxButton(this, wxID_CANCEL);
}

void qvl_dialogperfstab::set_properties()
{
    SetTitle(_("Stability and Performance"));
    loglevel_choice->SetSelection(0);
    crash_callback_check->SetValue(true);
    // Setting a box from code raises no event, so on_watchdog_toggled does not run here. The two
    // fields start enabled, which agrees with the ticked box.
    watchdog_check->SetValue(true);
    program_text->SetMinSize(wxSize(perfstab_field_min_width, -1));
    folder_text->SetMinSize(wxSize(perfstab_field_min_width, -1));
    mode_radio->SetToolTip(_("Under high performance in VJ mode\nrendering will be halted\nto  keep the UI responsive"));
    mode_radio->SetSelection(0);
    rendering_radio->SetToolTip(
        _("Change texture mode from linear to nearest\nto have no interpolated pixels and better preview accuracy"));
    rendering_radio->SetSelection(0);
    ok_button->SetDefault();
}

void qvl_dialogperfstab::layout_stability_page()
{
    auto* page = new wxBoxSizer(wxVERTICAL);
    page->Add(loglevel_choice, 0, wxALL, perfstab_border);
    page->Add(crash_callback_check, 0, wxALL, perfstab_border);
    auto* password = new wxStaticBoxSizer(password_box, wxVERTICAL);
    password->Add(set_password_button, 0, wxALL, perfstab_border);
    // Proportion 1 gives this group the spare height of the page.
    page->Add(password, 1, wxALL | wxEXPAND, perfstab_border);
    page->Add(watchdog_check, 0, wxALL, perfstab_border);
    auto* program = new wxStaticBoxSizer(program_box, wxHORIZONTAL);
    program->Add(program_text, 1, wxALL | wxEXPAND, perfstab_border);
    program->Add(folder_text, 1, wxALL | wxEXPAND, perfstab_border);
    page->Add(program, 0, wxALL | wxEXPAND, perfstab_border);
    stability_page->SetSizer(page);
}

void qvl_dialogperfstab::layout_performance_page()
{
    // Six rows of two make 12 cells: four label and control pairs, then two radio boxes with a
    // spacer beside each. A further row needs the row count raised.
    auto* grid = new wxFlexGridSizer(6, 2, 3, 5);
    grid->Add(vsync_label, 0, wxALL | wxALIGN_CENTER_VERTICAL, perfstab_border);
    grid->Add(vsync_check, 0, wxALL | wxEXPAND, perfstab_border);
    grid->Add(framerate_label, 0, wxALL, perfstab_border);
    grid->Add(framerate_slider, 0, wxALL | wxEXPAND, perfstab_border);
    grid->Add(antialiasing_label, 0, wxALL, perfstab_border);
    grid->Add(antialiasing_slider, 0, wxALL | wxEXPAND, perfstab_border);
    grid->Add(lookahead_label, 0, wxALL, perfstab_border);
    grid->Add(lookahead_slider, 0, wxALL | wxEXPAND, perfstab_border);
    grid->Add(mode_radio, 0, wxEXPAND);
    grid->Add(perfstab_radio_spacer.x, perfstab_radio_spacer.y);
    grid->Add(rendering_radio, 0, wxEXPAND);
    grid->Add(perfstab_radio_spacer.x, perfstab_radio_spacer.y);
    grid->AddGrowableCol(1);
    performance_page->SetSizer(grid);
}

void qvl_dialogperfstab::do_layout()
{
    layout_stability_page();
    layout_performance_page();
    notebook->AddPage(stability_page, _("Stability"));
    notebook->AddPage(performance_page, _("Performance"));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(ok_button, 0, wxALL, perfstab_border);
    buttons->Add(cancel_button, 0, wxALL, perfstab_border);
    auto* dialog = new wxBoxSizer(wxVERTICAL);
    dialog->Add(notebook, 1, wxALL | wxEXPAND, perfstab_border);
    dialog->Add(marks_line, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, perfstab_border);
    dialog->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);
    // Fits the dialog to its contents and makes that its smallest size, so it has to follow the
    // page layouts and the minimum widths. Centring comes after it because it depends on the final
    // size.
    SetSizerAndFit(dialog);
    Centre();
}

// Reads the box and not the event, so code that sets the box itself can call this to bring the
// fields into line. Skip lets other handlers see the event too.
void qvl_dialogperfstab::on_watchdog_toggled(wxCommandEvent& event)
{
    const bool watching = watchdog_check->GetValue();
    program_text->Enable(watching);
    folder_text->Enable(watching);
    event.Skip();
}

// Calling an empty std::function throws, so without a prompt the button does nothing.
void qvl_dialogperfstab::on_set_password()
{
    if (password_prompt())
        password_prompt()();
}

// Goes through the virtual on_set_password, so a derived dialog can change what the button does
// without an event table of its own.
void qvl_dialogperfstab::on_set_password_button(wxCommandEvent&)
{
    on_set_password();
}
