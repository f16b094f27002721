#pragma once
// Answers a modal dialog of the type in tests through the windowing
// library's modal-dialog hook by running a function on it, whose result is
// the dialog's answer: wxTEST_DIALOG(call, qvl_dialog_answer<type>(function)).
#include <wx/testing.h>

#include <functional>
#include <utility>

template <class dialog_type>
class qvl_dialog_answer : public wxExpectModalBase<dialog_type, qvl_dialog_answer<dialog_type>> {
public:
    explicit qvl_dialog_answer(std::function<int(dialog_type&)> answer) : answer_(std::move(answer)) {}

protected:
    int OnInvoked(dialog_type* dialog) const override { return answer_(*dialog); }

private:
    std::function<int(dialog_type&)> answer_;
};
