#pragma once
// Answers the "Password needed" dialog in tests through the windowing
// library's modal-dialog hook: the text is typed, then the dialog ends with
// the answer (only the typed text decides, whatever the answer).
#include "app/qvl_password_protector.h"

#include <wx/testing.h>

template <>
class wxExpectModal<qvl_password_protector> : public wxExpectModalBase<qvl_password_protector> {
public:
    explicit wxExpectModal(const wxString& text, int answer = wxID_OK) : text_(text), answer_(answer) {}

protected:
    int OnInvoked(qvl_password_protector* dialog) const override
    {
        dialog->set_text(text_);
        return answer_;
    }

private:
    wxString text_;
    int answer_;
};
