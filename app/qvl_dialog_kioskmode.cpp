/*
 * Offers the shows of the kiosk list and the way out of kiosk mode. The constructor builds the
 * controls and then reads the file, filling entries_ and the drop-down list in step, so that a
 * list position is also the index into entries_. Selecting a show ends the dialog only once its
 * command has been run. Trying to leave ends it in any case, and the caller learns the outcome
 * from leave().
 */
#include "app/qvl_dialog_kioskmode.h"

#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "app/qvl_neighbour_services.h"
#include "app/qvl_password_protector.h"
#include "core/qvl_document_bounds.h"
#include "core/qvl_log.h"
#include "core/qvl_log_only_errors.h"
#include "core/qvl_resources.h"
#include "core/qvl_xml_text.h"
#include "widgets/qvl_xml_attributes.h"

#include <tinyxml.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

namespace {

// Built on the first call and kept, as the limits do not change.
const qvl_document_bounds& kiosk_list_bounds()
{
    static const qvl_document_bounds bounds(wxTRANSLATE("the kiosk mode list"), {},
                                            {{"*", qvl_dialog_kioskmode::most_shows, wxTRANSLATE("shows")}});
    return bounds;
}

} // namespace

wxBEGIN_EVENT_TABLE(qvl_dialog_kioskmode, wxDialog)
    EVT_CHOICE(id_show_list, qvl_dialog_kioskmode::on_show_selected)
    EVT_BUTTON(id_select, qvl_dialog_kioskmode::on_select)
    EVT_BUTTON(id_end_kiosk_mode, qvl_dialog_kioskmode::on_end_kiosk_mode)
wxEND_EVENT_TABLE()

qvl_dialog_kioskmode::qvl_dialog_kioskmode(wxWindow* parent, wxWindowID id, const wxString& title,
                                           const wxPoint& position, const wxSize& size)
    : wxDialog(parent, id, title, position, size, wxDEFAULT_DIALOG_STYLE)
{
    // The boxes are siblings of the controls they frame and are created first, so that they lie
    // beneath them.
    auto* leave_box = new wxStaticBox(this, wxID_ANY, _("Leave Kiosk Mode"));
    auto* select_box = new wxStaticBox(this, wxID_ANY, _("Select show"));
    show_list_ = new wxChoice(this, id_show_list);
    description_ = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  wxTE_MULTILINE | wxTE_READONLY);
    auto* select = new wxButton(this, id_select, _("Select"));
    password_field_ = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                     wxTE_PASSWORD);
    auto* end = new wxButton(this, id_end_kiosk_mode, _("End Kiosk Mode"));
    SetTitle(_("Kiosk Mode"));
    // Fixed minimum sizes, because Fit() below runs while the list and the description are still
    // empty.
    show_list_->SetMinSize(wxSize(300, -1));
    description_->SetMinSize(wxSize(300, 200));

    auto* main = new wxBoxSizer(wxVERTICAL);
    auto* select_sizer = new wxStaticBoxSizer(select_box, wxVERTICAL);
    select_sizer->Add(show_list_, 0, wxALL | wxEXPAND, 5);
    select_sizer->Add(description_, 1, wxALL | wxEXPAND, 5);
    select_sizer->Add(select, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    main->Add(select_sizer, 1, wxEXPAND);
    auto* leave_sizer = new wxStaticBoxSizer(leave_box, wxHORIZONTAL);
    leave_sizer->Add(password_field_, 1, wxALL, 5);
    leave_sizer->Add(end, 0, wxALL, 5);
    // As wide as the box above it, the password field taking the room.
    main->Add(leave_sizer, 0, wxEXPAND);
    SetSizer(main);
    main->Fit(this);
    Layout();
    Centre();
    // Last, since it writes into show_list_ and description_.
    read_entries();
}

// Fills the list from the file. If the file cannot be loaded, has no root element or breaks the
// bounds, the dialog still opens, with an empty list, and can be left by password.
void qvl_dialog_kioskmode::read_entries()
{
    TiXmlDocument document;
    wxString problem;
    const wxString file = settings_folder() + "kioskmode.xml";
    if (!load_xml_file(file, document, problem))
        return;
    const TiXmlElement* root = document.FirstChildElement();
    if (!root)
        return;
    // Checked before the first entry is taken over, so a refused file leaves no part of its shows
    // behind.
    const wxString fault = kiosk_list_bounds().fault(*root);
    if (!fault.empty()) {
        // Nobody may be at the machine to answer a box.
        const qvl_log_only_errors unattended;
        QVL_ERROR(_("The kiosk mode list ") + file + _(" was not read: ") + fault);
        return;
    }
    for (const TiXmlElement* entry = root->FirstChildElement(); entry; entry = entry->NextSiblingElement()) {
        // Each show is added to both lists in the same pass. The drop-down must stay unsorted, or
        // its positions would no longer match entries_.
        entries_.push_back({text_attribute(*entry, "EntryTitle"), text_attribute(*entry, "EntryCommand"),
                            text_attribute(*entry, "EntryDescription")});
        show_list_->Append(entries_.back().title);
    }
    if (entries_.empty())
        return;
    // Setting the selection from code sends no choice event, so on_show_selected() does not run
    // and the first description is set here.
    show_list_->SetSelection(0);
    description_->SetValue(entries_.front().description);
}

void qvl_dialog_kioskmode::on_show_selected(wxCommandEvent&)
{
    const int selected = show_list_->GetSelection();
    // With nothing selected the position is -1; testing the sign first keeps the cast to size_t
    // meaningful.
    if (selected < 0 || static_cast<size_t>(selected) >= entries_.size())
        return;
    description_->Clear();
    description_->SetValue(entries_[static_cast<size_t>(selected)].description);
}

// Returns false, with no command run, when nothing is selected or the gate does not pass;
// on_select() then keeps the dialog open for another try.
bool qvl_dialog_kioskmode::select_show()
{
    const int selected = show_list_->GetSelection();
    if (selected < 0 || static_cast<size_t>(selected) >= entries_.size())
        return false;
    if (!qvl_password_protector::gate())
        return false;
    simulate_event_list(entries_[static_cast<size_t>(selected)].command);
    return true;
}

void qvl_dialog_kioskmode::end_kiosk_mode()
{
    qvl_password_protector protector(the_main_frame());
    protector.set_text(password_field_->GetValue());
    // Set anew by each attempt, so a wrong password gives false.
    leave_ = protector.check();
}

void qvl_dialog_kioskmode::on_select(wxCommandEvent&)
{
    if (select_show())
        EndModal(wxID_OK);
}

void qvl_dialog_kioskmode::on_end_kiosk_mode(wxCommandEvent&)
{
    end_kiosk_mode();
    // Closes after a wrong password too, with the same wxID_OK as a selected show; only leave()
    // tells that kiosk mode is to end.
    EndModal(wxID_OK);
}
