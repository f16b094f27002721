/*
 * Keeps one console window for the process, which showing and printing share. Both get it from
 * create_if_needed, which makes it on first use and again after it has been destroyed, because the
 * weak reference then reads as null. Printing appends the text and then drops the oldest lines, so
 * the control does not grow without end.
 */
#include "dialogs/tools/qvl_jsconsole.h"

#include "core/qvl_shell.h"
#include "platform/qvl_window_group.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace {

constexpr int console_border = 2;
const wxSize console_size(500, 300);

} // namespace

wxBEGIN_EVENT_TABLE(qvl_jsconsole, wxDialog)
    EVT_BUTTON(qvl_jsconsole::clear_button_id, qvl_jsconsole::on_clear)
wxEND_EVENT_TABLE()

qvl_jsconsole::qvl_jsconsole(wxWindow* parent, wxWindowID id, const wxString&, const wxPoint& position,
                             const wxSize& size)
    : wxDialog(parent, id, _("Javascript Console"), position, size, wxDEFAULT_DIALOG_STYLE)
{
    console_text = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE);
    // With wxID_OK wxDialog handles the click itself, and for a dialog that is not modal that
    // means hiding it, so the event table needs no entry.
    auto* close_button = new wxButton(this, wxID_OK, _("Close"));
    auto* clear_button = new wxButton(this, clear_button_id, _("Clear"));
    SetSize(console_size);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(close_button, 0, wxALL, console_border);
    buttons->Add(clear_button, 0, wxALL, console_border);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(console_text, 1, wxEXPAND | wxALL, console_border);
    column->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);
    SetSizer(column);
    Layout();
    // The events page of the IO dialog shows the console while the dialog
    // is modal: it is closed and cleared there too.
    own_window_group(GetHandle());
}

qvl_jsconsole& qvl_jsconsole::create_if_needed()
{
    if (!the_console)
        the_console = new qvl_jsconsole(the_main_window(), wxID_ANY, _("Javascript Console"));
    return *the_console;
}

void qvl_jsconsole::show(bool visible)
{
    // Hiding makes the console too when there is none yet.
    qvl_jsconsole& console = create_if_needed();
    console.Show(visible);
    if (visible) {
        if (wxWindow* frame = the_main_window())
            frame->SetFocus();
    }
}

void qvl_jsconsole::print(const wxString& text)
{
    qvl_jsconsole& console = create_if_needed();
    console.console_text->AppendText(text);
    console.keep_last_lines();
}

// The text keeps from the first line that starts within its last
// kept_characters; a last line longer than that keeps its end.
void qvl_jsconsole::keep_last_lines()
{
    const long length = console_text->GetLastPosition();
    if (length <= kept_characters)
        return;
    // With 1048600 characters the cut is at 24. If that is inside a line, it moves on to the start
    // of the next one; at column 0 it already stands at a line's start.
    long cut = length - kept_characters;
    long column = 0;
    long line = 0;
    if (console_text->PositionToXY(cut, &column, &line) && column > 0) {
        // XYToPosition gives -1 when no line follows, and the cut then stays inside the last line.
        const long next_line = console_text->XYToPosition(0, line + 1);
        if (next_line > 0)
            cut = next_line;
    }
    console_text->Remove(0, cut);
}

void qvl_jsconsole::on_clear(wxCommandEvent&)
{
    console_text->Clear();
}
