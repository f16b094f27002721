#pragma once
// Answers the program's own message box in tests through the windowing
// library's modal-dialog hook: wxTEST_DIALOG(call, wxExpectModal<qvl_messagebox>(wxID_YES)).
#include "core/qvl_messagebox.h"

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/testing.h>

// The text the box shows.
inline wxString qvl_messagebox_text(const qvl_messagebox& box)
{
    wxString text;
    for (wxWindow* child : box.GetChildren()) {
        if (auto* label = wxDynamicCast(child, wxStaticText))
            text += label->GetLabelText();
    }
    return text;
}

// The captions of the buttons the box shows, in their order, joined by "/".
inline wxString qvl_messagebox_buttons(const qvl_messagebox& box)
{
    wxString captions;
    for (wxWindow* child : box.GetChildren()) {
        auto* button = wxDynamicCast(child, wxButton);
        if (button && button->IsShown())
            captions += (captions.empty() ? "" : "/") + button->GetLabelText();
    }
    return captions;
}

template <>
class wxExpectModal<qvl_messagebox> : public wxExpectModalBase<qvl_messagebox> {
public:
    explicit wxExpectModal(int answer) : answer_(answer) {}

protected:
    int OnInvoked(qvl_messagebox*) const override { return answer_; }

private:
    int answer_;
};
