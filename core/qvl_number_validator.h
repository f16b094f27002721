#pragma once
// A whole-number field of a dialog that refuses what it cannot take where it
// is typed. While its text is no whole number within the field's range (or
// fails the field's own condition) the field is marked and its tooltip says
// why; OK then turns to the field, names it and what is wrong in a box and
// keeps the dialog open. The toolkit keeps the typed text meanwhile
// (platform/qvl_spin_text.h), so that nothing is changed without a word. A
// disabled field is not checked. The field is made wide enough to show the
// longest number of its range, and five digits, whole.
#include <wx/colour.h>
#include <wx/validate.h>

#include <functional>

class wxSpinCtrl;

class qvl_number_validator : public wxValidator {
public:
    // What is wrong with a value of the field's range, or nothing.
    using condition = std::function<wxString(int value)>;

    // The colour of a marked field.
    static const wxColour marked_colour;

    // Checks the field from now on, with the condition from now on when the
    // field was checked before.
    static void attach(wxSpinCtrl* field, const condition& also = {});
    // What is wrong with the field's text, or nothing.
    static wxString problem_of(wxSpinCtrl* field);
    // The caption of a field: the label before it among its siblings, else
    // the box it lies in, else the label after it.
    static wxString caption_of(wxWindow* field);
    // Marks a field of any kind with what is wrong with it, or unmarks it and
    // gives it back its usual tooltip when nothing is.
    static void mark(wxWindow* field, const wxString& problem, const wxString& usual_tooltip = wxString());
    // Marks the field, turns to it and says what is wrong in a box over the
    // parent.
    static void refuse(wxWindow* field, const wxString& problem, wxWindow* parent);

    explicit qvl_number_validator(const condition& also) : also_(also) {}
    qvl_number_validator(const qvl_number_validator& other);
    qvl_number_validator& operator=(const qvl_number_validator&) = delete;

    wxObject* Clone() const override { return new qvl_number_validator(*this); }
    bool Validate(wxWindow* parent) override;
    bool TransferToWindow() override { return true; }
    bool TransferFromWindow() override { return true; }

private:
    wxString problem(wxSpinCtrl* field) const;

    condition also_;
};
