/*
 * Drives controls with simulated pointer and key input, waiting until the toolkit shows an effect
 * before the next step relies on it. Typing begins with a click for the focus, and all clicks
 * share one time stamp.
 */
#include "tests/support/qvl_control_pointer.h"

#include "tests/support/qvl_test_gui.h"

#include <gtest/gtest.h>
#include <wx/spinctrl.h>
#include <wx/textentry.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <chrono>

namespace {

// When the last click was given: two clicks close together in time are one
// double click to the toolkit.
std::chrono::steady_clock::time_point last_click;

// The text the field shows, as typed.
wxString shown_text(wxWindow* field)
{
    if (auto* spin = dynamic_cast<wxSpinCtrl*>(field))
        return spin->GetTextValue();
    // wxTextEntry does not derive from wxWindow, so this casts across; a field of another kind
    // reads as empty.
    auto* text = dynamic_cast<wxTextEntry*>(field);
    return text ? text->GetValue() : wxString();
}

} // namespace

void qvl_pointer_click_control(wxWindow* control)
{
    if (auto* window = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(control)); window && !window->IsActive()) {
        window->Raise();
        ASSERT_TRUE(qvl_run_events_until([window] { return window->IsActive(); })) << "the window has the keyboard";
    }
    const wxRect rect = control->GetScreenRect();
    const wxPoint at(rect.x + rect.width / 2, rect.y + rect.height / 2);
    wxUIActionSimulator pointer;
    pointer.MouseMove(at);
    ASSERT_TRUE(qvl_run_events_until([at] { return wxGetMousePosition() == at; })) << "the pointer arrives";
    qvl_run_events(0);
    qvl_wait_out_double_click(last_click);
    pointer.MouseClick();
    last_click = std::chrono::steady_clock::now();
}

void qvl_pointer_type_into(wxWindow* field, const std::string& text)
{
    // A failed assertion in the click returns only from the click, so the focus is still checked
    // here.
    qvl_pointer_click_control(field);
    ASSERT_TRUE(qvl_run_events_until([field] { return field->HasFocus(); }));
    wxUIActionSimulator keys;
    // Selects and deletes the old content, so that the new text replaces it; an empty text just
    // clears the field.
    keys.Char('a', wxMOD_CONTROL);
    keys.Char(WXK_DELETE);
    if (!text.empty())
        keys.Text(text.c_str());
    ASSERT_TRUE(qvl_run_events_until([&] { return shown_text(field) == text; })) << shown_text(field);
}
