/*
 * Judges the text typed into a spin field: it must be a whole number within the field's range and
 * meet an optional further condition. The first attach binds a text handler that marks the field
 * at each change; Validate makes the same check when the window is validated, and on a problem
 * shows the field and a message box. Both go through problem, so the mark and the refusal agree.
 */
#include "core/qvl_number_validator.h"

#include "core/qvl_messagebox.h"
#include "platform/qvl_spin_text.h"

#include <wx/bookctrl.h>
#include <wx/intl.h>
#include <wx/spinctrl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <algorithm>


const wxColour qvl_number_validator::marked_colour(255, 205, 205);

namespace {

// Turns every notebook between the field and its window to the page that
// holds it.
void show_pages_of(wxWindow* field)
{
    // Climbs one parent at a time because FindPage knows only a notebook's direct pages; nested
    // notebooks are turned from the inside out.
    for (wxWindow* child = field; child && !child->IsTopLevel(); child = child->GetParent()) {
        if (auto* book = wxDynamicCast(child->GetParent(), wxBookCtrlBase)) {
            const int page = book->FindPage(child);
            if (page != wxNOT_FOUND && page != book->GetSelection())
                book->SetSelection(static_cast<size_t>(page));
        }
    }
}

// The digits every number field shows whole, so that a number a digit beyond
// a four-digit range reads as typed while the field refuses it.
const wxString five_digits = "99999";

// Widens the field so that it shows whole, in its own font, the longest
// number of its range (its most, or its least with the minus sign) and five
// digits.
void fit_longest_number(wxSpinCtrl* field)
{
    // For a range of 0 to 100 the five digits decide the width; for -100000 to 10 the least does.
    int widest = field->GetTextExtent(five_digits).x;
    for (const int end : {field->GetMin(), field->GetMax()})
        widest = std::max(widest, field->GetTextExtent(wxString::Format("%d", end)).x);
    const wxSize least = field->GetMinSize();
    const int width = field->GetSizeFromTextSize(widest).x;
    // The field only ever grows, and its parent is laid out again only when it did.
    if (width <= least.x)
        return;
    field->SetMinSize(wxSize(width, least.y));
    field->GetParent()->Layout();
}

} // namespace

// Searches the siblings in the order of the parent's child list, not by place on screen. The
// nearest text before the field wins, then the title of its static box, then the first text after
// it: "Width", field, "px" gives "Width".
wxString qvl_number_validator::caption_of(wxWindow* field)
{
    const wxWindowList& siblings = field->GetParent()->GetChildren();
    wxString before;
    bool passed = false;
    for (wxWindow* sibling : siblings) {
        if (sibling == field) {
            passed = true;
            if (!before.empty())
                return before;
            if (auto* box = dynamic_cast<wxStaticBoxSizer*>(field->GetContainingSizer()))
                return box->GetStaticBox()->GetLabelText();
            continue;
        }
        if (auto* label = wxDynamicCast(sibling, wxStaticText)) {
            if (passed)
                return label->GetLabelText();
            before = label->GetLabelText();
        }
    }
    return _("This field");
}

qvl_number_validator::qvl_number_validator(const qvl_number_validator& other) : wxValidator(), also_(other.also_)
{
    // The base is default-constructed above, so its own state has to be carried over here.
    Copy(other);
}

void qvl_number_validator::attach(wxSpinCtrl* field, const condition& also)
{
    // Asked before SetValidator, after which the answer would be yes each time. A second attach
    // thus replaces the condition without binding the handler twice; the handler looks the
    // validator up at each event and so uses the new one.
    const bool attached = dynamic_cast<qvl_number_validator*>(field->GetValidator()) != nullptr;
    field->SetValidator(qvl_number_validator(also));
    fit_longest_number(field);
    if (attached)
        return;
    keep_refused_spin_text(field->GetHandle());
    field->Bind(wxEVT_TEXT, [field](wxCommandEvent& event) {
        mark(field, problem_of(field));
        event.Skip();
    });
}

wxString qvl_number_validator::problem_of(wxSpinCtrl* field)
{
    const auto* validator = dynamic_cast<qvl_number_validator*>(field->GetValidator());
    return validator ? validator->problem(field) : wxString();
}

wxString qvl_number_validator::problem(wxSpinCtrl* field) const
{
    // A disabled field cannot be corrected by the user, so it holds nothing up.
    if (!field->IsEnabled())
        return wxString();
    const wxString text = field->GetTextValue();
    long long number = 0;
    // Compared as long long before the cast to int below: 3000000000 is refused as out of range
    // instead of wrapping round.
    const bool number_in_range = spin_whole_number(text.utf8_string().c_str(), number) &&
                                 number >= field->GetMin() && number <= field->GetMax();
    if (!number_in_range)
        return wxString::Format(_("%s: \"%s\" is no whole number from %d to %d."), caption_of(field), text,
                                field->GetMin(), field->GetMax());
    // The condition sees only numbers already in range; an empty answer means it has no objection.
    const wxString also = also_ ? also_(static_cast<int>(number)) : wxString();
    return also.empty() ? also : caption_of(field) + ": " + also;
}

void qvl_number_validator::mark(wxWindow* field, const wxString& problem, const wxString& usual_tooltip)
{
    if (problem.empty()) {
        // The null colour gives the field back its default background.
        field->SetBackgroundColour(wxNullColour);
        if (usual_tooltip.empty())
            field->UnsetToolTip();
        else
            field->SetToolTip(usual_tooltip);
    } else {
        field->SetBackgroundColour(marked_colour);
        field->SetToolTip(problem);
    }
    field->Refresh();
}

bool qvl_number_validator::Validate(wxWindow* parent)
{
    auto* field = dynamic_cast<wxSpinCtrl*>(GetWindow());
    const wxString text = field ? problem(field) : wxString();
    // A window that is no spin control also ends here and passes.
    if (text.empty())
        return true;
    refuse(field, text, parent);
    return false;
}

void qvl_number_validator::refuse(wxWindow* field, const wxString& problem, wxWindow* parent)
{
    mark(field, problem);
    // The page is turned first, since a field on a hidden page cannot take the focus. The box
    // comes last because ShowModal blocks until it is answered, with the marked field already in
    // view.
    show_pages_of(field);
    field->SetFocus();
    qvl_messagebox box(parent, problem, _("Value not taken"), wxOK | wxICON_ERROR);
    box.ShowModal();
}
