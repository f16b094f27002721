#pragma once
// Answers a file dialog in tests through the windowing library's modal-dialog
// hook: wxTEST_DIALOG(call, qvl_expect_file_dialog(path)). The toolkit's
// native chooser takes the path only after its own events ran.
#include <wx/filedlg.h>
#include <wx/testing.h>

class qvl_expect_file_dialog : public wxExpectModalBase<wxFileDialog> {
public:
    explicit qvl_expect_file_dialog(const wxString& path, int answer = wxID_OK)
        : path_(path), answer_(answer)
    {
    }

protected:
    int OnInvoked(wxFileDialog* dialog) const override;

private:
    wxString path_;
    int answer_;
};
