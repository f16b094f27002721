#pragma once
// Answers a modal dialog of class T in tests through the windowing library's
// modal-dialog hook: the function looks at the dialog (or changes its
// controls as the operator would) and returns the answer it ends with.
// wxTEST_DIALOG(call, qvl_expect_dialog<qvl_dialog_about>([](auto* d) { ...; return wxID_OK; }))
#include <wx/testing.h>

#include <functional>
#include <utility>

template <class T>
class qvl_expect_dialog : public wxExpectModalBase<T, qvl_expect_dialog<T>> {
public:
    explicit qvl_expect_dialog(std::function<int(T*)> answer) : answer_(std::move(answer)) {}

protected:
    int OnInvoked(T* dialog) const override { return answer_(dialog); }

private:
    std::function<int(T*)> answer_;
};
