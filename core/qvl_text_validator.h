#pragma once
// A text field of a dialog (a text control or a combo box) that refuses what
// it cannot take where it is typed, as the number fields do
// (core/qvl_number_validator.h): while the condition finds something wrong
// with its text the field is marked and its tooltip says what; OK then turns
// to the field, says what is wrong in a box and keeps the dialog open. A
// disabled field is not checked.
#include <wx/validate.h>

#include <functional>

class qvl_text_validator : public wxValidator {
public:
    // What is wrong with the field's text, or nothing.
    using condition = std::function<wxString(const wxString& text)>;

    // Checks the field (a wxTextCtrl or wxComboBox) from now on; a field
    // whose text is right shows the tooltip it had.
    static void attach(wxWindow* field, const condition& problem);
    // What is wrong with the field's text, or nothing.
    static wxString problem_of(wxWindow* field);

    explicit qvl_text_validator(const condition& problem) : problem_(problem) {}
    qvl_text_validator(const qvl_text_validator& other);
    qvl_text_validator& operator=(const qvl_text_validator&) = delete;

    wxObject* Clone() const override { return new qvl_text_validator(*this); }
    bool Validate(wxWindow* parent) override;
    bool TransferToWindow() override { return true; }
    bool TransferFromWindow() override { return true; }

private:
    wxString problem(wxWindow* field) const;

    condition problem_;
};
