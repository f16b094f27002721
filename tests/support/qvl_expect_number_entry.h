#pragma once
// Answers the windowing library's number question in tests through its
// modal-dialog hook: wxTEST_DIALOG(call, wxExpectModal<wxNumberEntryDialog>(answer))
// enters the answer and presses OK; a negative answer presses Cancel.
#include <wx/numdlg.h>
#include <wx/testing.h>

template <>
class wxExpectModal<wxNumberEntryDialog> : public wxExpectModalBase<wxNumberEntryDialog> {
public:
    explicit wxExpectModal(long answer) : answer_(answer) {}

protected:
    // The dialog keeps the number it answers in a protected member.
    struct number_of : wxNumberEntryDialog {
        static void set(wxNumberEntryDialog& dialog, long value) { dialog.*(&number_of::m_value) = value; }
    };

    int OnInvoked(wxNumberEntryDialog* dialog) const override
    {
        if (answer_ < 0)
            return wxID_CANCEL;
        number_of::set(*dialog, answer_);
        return wxID_OK;
    }

private:
    long answer_;
};
