#include "playlist/qvl_dialog_rowcomment.h"

#include "playlist/qvl_playlistcontainer.h"
#include "playlist/qvl_playlistitem.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

namespace {

const int comment_control_border = 5;

} // namespace

qvl_dialog_rowcomment::qvl_dialog_rowcomment(wxWindow* parent, wxWindowID id, const wxString& title,
                                             const wxPoint& position, const wxSize& size, long style)
    : wxDialog(parent, id, title, position, size, style)
{
    box = new wxStaticBox(this, wxID_ANY, _("Enter Row Comment"));
    combo = new wxComboBox(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                           wxCB_DROPDOWN);
    ok_button = new wxButton(this, wxID_OK, wxEmptyString);
    SetTitle(_("Select Row Comment"));

    wxStaticBoxSizer* sizer = new wxStaticBoxSizer(box, wxVERTICAL);
    sizer->Add(combo, 0, wxEXPAND | wxALL, comment_control_border);
    wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(ok_button);
    sizer->Add(buttons, 1, wxALIGN_CENTER_HORIZONTAL | wxALL, comment_control_border);
    SetSizer(sizer);
    sizer->Fit(this);
    Layout();
    Centre(wxBOTH);
}

bool qvl_dialog_rowcomment::ask_jump_name(wxWindow* parent, qvl_playlistitem& cell)
{
    qvl_dialog_rowcomment dialog(parent, wxID_ANY, _("Enter Row Comment"));
    const qvl_playlistcontainer& page = cell.get_page();
    for (int row = 0; row < page.row_count(); ++row)
        dialog.combo->Append(page.row_comment_text(row));
    dialog.combo->SetValue(cell.cond_jump_name);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    cell.cond_jump_name = dialog.combo->GetValue();
    return true;
}
