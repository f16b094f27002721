#pragma once
// Answers the windowing library's text entry dialog in tests through its
// modal-dialog hook: wxTEST_DIALOG(call, wxExpectModal<wxTextEntryDialog>(offered, answer))
// enters the answer, presses OK and tells what the dialog offered.
#include <wx/testing.h>
#include <wx/textdlg.h>

template <>
class wxExpectModal<wxTextEntryDialog> : public wxExpectModalBase<wxTextEntryDialog> {
public:
    wxExpectModal(wxString& offered, const wxString& answer) : offered_(offered), answer_(answer) {}

protected:
    int OnInvoked(wxTextEntryDialog* dialog) const override
    {
        offered_ = dialog->GetValue();
        dialog->SetValue(answer_);
        return wxID_OK;
    }

private:
    wxString& offered_;
    wxString answer_;
};
