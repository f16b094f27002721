#pragma once
// Answers the show-file dialog in tests through the windowing library's
// modal-dialog hook: the listed fields get their texts (the others keep
// theirs), then the dialog ends with the answer.
#include "dialogs/tools/qvl_dialogshowfile.h"

#include <wx/testing.h>
#include <wx/textctrl.h>

#include <utility>
#include <vector>

template <>
class wxExpectModal<qvl_dialogshowfile> : public wxExpectModalBase<qvl_dialogshowfile> {
public:
    using field = wxTextCtrl* qvl_dialogshowfile::*;

    explicit wxExpectModal(std::vector<std::pair<field, wxString>> texts, int answer = wxID_OK)
        : texts_(std::move(texts)), answer_(answer)
    {
    }

protected:
    int OnInvoked(qvl_dialogshowfile* dialog) const override
    {
        for (const auto& [member, text] : texts_)
            (dialog->*member)->SetValue(text);
        return answer_;
    }

private:
    std::vector<std::pair<field, wxString>> texts_;
    int answer_;
};
