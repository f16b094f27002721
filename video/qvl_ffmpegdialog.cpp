/*
 * Puts a choice between two codecs to the user and reports it through the modal return code. The
 * constructor stacks a heading, two columns of description, a hint, the two buttons and a check
 * box between separator lines, then sizes the dialog to its content. The check box must be read
 * while the dialog object still exists, after ShowModal has returned.
 */
#include "video/qvl_ffmpegdialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <cstdio>

namespace {

constexpr int heading_points = 10;
constexpr int small_border = 2;
constexpr int hint_border = 10;
// Reserves a least width for each description column, so the two together take at least 360 pixels
// however short the translated texts are.
const wxSize column_spacer(180, 5);

} // namespace

wxBEGIN_EVENT_TABLE(qvl_ffmpegdialog, wxDialog)
    EVT_BUTTON(wxID_CANCEL, qvl_ffmpegdialog::OnLoadUncached)
wxEND_EVENT_TABLE()

qvl_ffmpegdialog::qvl_ffmpegdialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                                   const wxSize& size)
    : wxDialog(parent, id, title, position, size, wxDEFAULT_DIALOG_STYLE)
{
    heading = new wxStaticText(this, wxID_ANY, _("Choose Internal vs. External Codec"), wxDefaultPosition,
                               wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
    auto* top_line = new wxStaticLine(this, wxID_ANY);
    external_text = new wxStaticText(this, wxID_ANY, _("External Codec:\n  - No capture process\n  - Audio\n"));
    internal_text = new wxStaticText(
        this, wxID_ANY,
        _("Internal Codec:\n  - Full Performance\n  - Full Speed Control incl. Slomo\n  - Capture process needed\n"
          "  - No Audio\n"));
    auto* middle_line = new wxStaticLine(this, wxID_ANY);
    hint = new wxStaticText(this, wxID_ANY, _("In Doubt, Choose 'External'"));
    auto* bottom_line = new wxStaticLine(this, wxID_ANY);
    // Escape also ends a wxDialog as wxID_CANCEL, so leaving without an explicit answer counts as
    // the external codec, in line with the hint.
    external_button = new wxButton(this, wxID_CANCEL, _("External Codec"));
    internal_button = new wxButton(this, wxID_OK, _("Internal Codec"));
    remember_box = new wxCheckBox(this, wxID_ANY, _("Remember for this file"));

    SetTitle(_("Load Cached or Uncached"));
    heading->SetFont(wxFont(heading_points, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
    // Ticked from the start: the caller sees a wish to remember unless the user clears the box.
    remember_box->SetValue(true);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(heading, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, small_border);
    top->Add(top_line, 0, wxEXPAND);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    for (wxStaticText* text : {external_text, internal_text}) {
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(column_spacer.GetWidth(), column_spacer.GetHeight());
        column->Add(text, 0, wxALL, small_border);
        // Equal proportions make both columns share the extra width evenly.
        columns->Add(column, 1, wxEXPAND);
    }
    top->Add(columns, 1, wxEXPAND);
    top->Add(middle_line, 0, wxEXPAND);
    top->Add(hint, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, hint_border);
    top->Add(bottom_line, 0, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(external_button, 0, wxALL, small_border);
    buttons->Add(internal_button, 0, wxALL, small_border);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);
    top->Add(remember_box, 0, wxALL, small_border);
    SetSizer(top);
    top->Fit(this);
    Layout();
    Centre(wxBOTH);
}

void qvl_ffmpegdialog::OnLoadUncached(wxCommandEvent& event)
{
    std::printf("Event handler (qvl_ffmpegdialog::OnLoadUncached) not implemented yet\n");
    std::fflush(stdout);
    // Passes the click on to wxDialog, whose own handling of wxID_CANCEL ends the modal loop;
    // without it the external button would leave the dialog open.
    event.Skip();
}
