/*
 * Builds a modal box with all its buttons, then relabels or hides them by the style bits. Yes and
 * No end the modal loop through handlers bound here, while Cancel relies on wxDialog's own
 * handling of wxID_CANCEL. The constructor reads the position from the settings and the destructor
 * writes it back, which is how one box passes it to the next.
 */
#include "core/qvl_messagebox.h"

#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

// The style bits that ask for answers; icons, centring and staying on top
// only dress a box.
constexpr long answer_bits = wxOK | wxYES | wxNO | wxCANCEL;

// A plain statement, answered only with "OK".
bool is_statement(long style)
{
    // Icon bits are masked off first: wxOK | wxICON_ERROR is a statement, wxOK | wxCANCEL is not.
    return (style & answer_bits) == wxOK;
}

// Where boxes open: the dialog position setting of this name.
const wxString position_name = "_message";
// Must stay below position_name: the strings of one file are constructed in the order they stand.
const wxString position_path = "/dialog" + position_name + "/";

} // namespace

qvl_messagebox::qvl_messagebox(wxWindow* parent, const wxString& message, const wxString& caption, long style,
                               const wxPoint& position)
    : wxDialog(parent, wxID_ANY, wxEmptyString, position)
{
    // Escaped so that an ampersand in the message, in a file name say, is shown and not taken as a
    // mnemonic mark.
    auto* label = new wxStaticText(this, wxID_ANY, wxControl::EscapeMnemonics(_(message)));
    auto* yes = new wxButton(this, yes_id, _("Yes"));
    auto* no = new wxButton(this, no_id, _("No"));
    auto* cancel = new wxButton(this, wxID_CANCEL, _("Cancel"));
    // Before lay_out, which fits the window to the buttons still shown and their final labels.
    apply_style(style, yes, no, cancel);
    lay_out(label, yes, no, cancel);
    SetTitle(_("Quorvelle: ") + _(caption));
    move_to_stored_position();
    // The answer is read at the press, so a statement's wxID_OK set by apply_style counts.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(yes_answer_); }, yes_id);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_NO); }, no_id);
}

qvl_messagebox::~qvl_messagebox()
{
    const wxPoint position = GetPosition();
    qvl_use<qvl_settings> settings;
    settings->set_int(position_path, "posx", position.x);
    settings->set_int(position_path, "posy", position.y);
}

void qvl_messagebox::name_answers(const wxString& yes, const wxString& no)
{
    FindWindow(yes_id)->SetLabel(yes);
    FindWindow(no_id)->SetLabel(no);
    // New words may be wider than the old ones, so the window is sized again.
    GetSizer()->Fit(this);
}

void qvl_messagebox::lay_out(wxWindow* message, wxButton* yes, wxButton* no, wxButton* cancel)
{
    auto* message_row = new wxBoxSizer(wxHORIZONTAL);
    message_row->Add(message, 0, wxALL, 20);
    auto* button_row = new wxBoxSizer(wxHORIZONTAL);
    for (wxButton* button : {yes, no, cancel})
        button_row->Add(button, 0, wxALL, 2);
    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(message_row, 0, wxALIGN_CENTER_HORIZONTAL);
    main->Add(button_row, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    SetSizerAndFit(main);
    Layout();
}

void qvl_messagebox::apply_style(long style, wxButton* yes, wxButton* no, wxButton* cancel)
{
    // The default button is the one that Return presses.
    wxButton* default_button = (style & wxCANCEL_DEFAULT) ? cancel : (style & wxNO_DEFAULT) ? no : nullptr;
    if (default_button) {
        default_button->SetDefault();
        default_button->SetFocus();
    }
    cancel->Show((style & wxCANCEL) != 0);
    // The Yes button doubles as OK; hiding Cancel here holds whatever the default bits said.
    if (is_statement(style)) {
        yes->SetLabel(_("OK"));
        no->Hide();
        cancel->Hide();
        yes_answer_ = wxID_OK;
    }
}

void qvl_messagebox::move_to_stored_position()
{
    qvl_use<qvl_settings> settings;
    Move(settings->get(qvl_ranges::dialog_x, position_name), settings->get(qvl_ranges::dialog_y, position_name));
}
