#pragma once
// Answers the program's own message box in tests through the windowing
// library's modal-dialog hook: wxTEST_DIALOG(call, wxExpectModal<qvl_messagebox>(wxID_YES)).
#include "core/qvl_messagebox.h"

#include <wx/testing.h>

template <>
class wxExpectModal<qvl_messagebox> : public wxExpectModalBase<qvl_messagebox> {
public:
    explicit wxExpectModal(int answer) : answer_(answer) {}

protected:
    int OnInvoked(qvl_messagebox*) const override { return answer_; }

private:
    int answer_;
};
