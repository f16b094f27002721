#pragma once
// The folder typed for the absolute cache: while it is checked, the text
// must be the absolute path of an existing folder in which the user may
// write. Until it is, the field is marked and its tooltip says why; OK then
// says what is wrong in a box and keeps the dialog open.
#include <wx/validate.h>

#include <functional>

class wxTextCtrl;

class qvl_cache_folder_validator : public wxValidator {
public:
    // Whether the field is checked now.
    using checked = std::function<bool()>;

    static void attach(wxTextCtrl* field, const checked& when);

    explicit qvl_cache_folder_validator(const checked& when) : when_(when) {}
    qvl_cache_folder_validator(const qvl_cache_folder_validator& other);
    qvl_cache_folder_validator& operator=(const qvl_cache_folder_validator&) = delete;

    wxObject* Clone() const override { return new qvl_cache_folder_validator(*this); }
    bool Validate(wxWindow* parent) override;
    bool TransferToWindow() override { return true; }
    bool TransferFromWindow() override { return true; }

private:
    wxString problem(wxTextCtrl* field) const;

    checked when_;
};
