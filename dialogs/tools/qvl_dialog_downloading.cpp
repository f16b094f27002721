/*
 * Shows a list of transfers with a cancel button, while the transfers themselves run elsewhere.
 * The opener fills the list and calls fit_columns after each change; the way back is the atomic
 * keep_running, which on_cancel clears for the transfers to read.
 */
#include "dialogs/tools/qvl_dialog_downloading.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

namespace {

const wxSize downloading_dialog_size(410, 320);
const int downloading_border = 5;

} // namespace

wxBEGIN_EVENT_TABLE(qvl_dialog_downloading, wxDialog)
    EVT_BUTTON(id_cancel, qvl_dialog_downloading::on_cancel)
wxEND_EVENT_TABLE()

qvl_dialog_downloading::qvl_dialog_downloading(wxWindow* parent, const wxString& server, wxWindowID id,
                                               const wxString& title, const wxPoint& position, const wxSize& size)
    : wxDialog(parent, id, title, position, size, wxDEFAULT_DIALOG_STYLE)
{
    // The controls must exist before their properties are set and before the sizer takes them in.
    create_controls(server);
    set_properties();
    do_layout();
}

void qvl_dialog_downloading::create_controls(const wxString& server)
{
    downloading_box = new wxStaticBox(this, wxID_ANY, _("Downloading from ") + server);
    pack_list = new wxListCtrl(this, id_pack_list, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxSUNKEN_BORDER);
    cancel_button = new wxButton(this, id_cancel, _("Cancel"));
}

void qvl_dialog_downloading::set_properties()
{
    SetTitle(_("Updating shaders ... "));
    SetSize(downloading_dialog_size);
    // Escape and the close box cancel the download, as the button does.
    SetEscapeId(id_cancel);
}

void qvl_dialog_downloading::do_layout()
{
    auto* box_sizer = new wxStaticBoxSizer(downloading_box, wxVERTICAL);
    box_sizer->Add(pack_list, 1, wxALL | wxEXPAND, downloading_border);
    box_sizer->Add(cancel_button, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, downloading_border);
    SetSizer(box_sizer);
    Layout();
}

void qvl_dialog_downloading::fit_columns()
{
    for (int column = 0; column < pack_list->GetColumnCount(); ++column)
        pack_list->SetColumnWidth(column, wxLIST_AUTOSIZE_USEHEADER);
}

void qvl_dialog_downloading::on_cancel(wxCommandEvent&)
{
    // Only the flag is set here. The transfers end when they next read it, so the dialog object
    // must outlive them even though it is already hidden.
    keep_running = false;
    // Hiding is enough because on_update_shaders opens the dialog with Show and ends its own event
    // loop once the worker is done.
    Hide();
}
