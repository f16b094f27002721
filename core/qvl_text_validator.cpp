/*
 * Ties a condition to a field at two moments: each text change marks or unmarks the field, and
 * Validate refuses a wrong text when the dialog is checked. Both go through problem(), so they
 * agree on what is wrong.
 */
#include "core/qvl_text_validator.h"

#include "core/qvl_number_validator.h"

#include <wx/textentry.h>
#include <wx/window.h>

qvl_text_validator::qvl_text_validator(const qvl_text_validator& other) : wxValidator(), problem_(other.problem_)
{
    Copy(other);
}

void qvl_text_validator::attach(wxWindow* field, const condition& problem)
{
    // SetValidator keeps a clone, so the temporary may go; problem_of finds that clone through the
    // field.
    field->SetValidator(qvl_text_validator(problem));
    const wxString usual_tooltip = field->GetToolTipText();
    field->Bind(wxEVT_TEXT, [field, usual_tooltip](wxCommandEvent& event) {
        qvl_number_validator::mark(field, problem_of(field), usual_tooltip);
        // Lets other handlers of the text event run as well.
        event.Skip();
    });
}

wxString qvl_text_validator::problem_of(wxWindow* field)
{
    const auto* validator = dynamic_cast<qvl_text_validator*>(field->GetValidator());
    return validator ? validator->problem(field) : wxString();
}

wxString qvl_text_validator::problem(wxWindow* field) const
{
    const auto* text = dynamic_cast<wxTextEntry*>(field);
    if (!text || !field->IsEnabled() || !problem_)
        return wxString();
    return problem_(text->GetValue());
}

bool qvl_text_validator::Validate(wxWindow* parent)
{
    wxWindow* field = GetWindow();
    const wxString text = field ? problem(field) : wxString();
    if (text.empty())
        return true;
    qvl_number_validator::refuse(field, text, parent);
    return false;
}
