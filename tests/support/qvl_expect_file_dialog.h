#pragma once
// Answers a file dialog in tests through the windowing library's modal-dialog
// hook: wxTEST_DIALOG(call, qvl_expect_file_dialog(path)). The toolkit's
// native chooser takes the path only after its own events ran. When given an
// offer, the dialog's title, start folder, proposed file and wildcard are
// kept there as it opened.
#include <wx/filedlg.h>
#include <wx/testing.h>

#include <string>

// What a file dialog offered when it opened.
struct qvl_file_dialog_offer {
    wxString title;
    wxString folder;
    wxString file;
    wxString wildcard;
};

// The folder as the tests compare folders: without a trailing separator.
std::string qvl_folder_name(const wxString& folder);

class qvl_expect_file_dialog : public wxExpectModalBase<wxFileDialog> {
public:
    explicit qvl_expect_file_dialog(const wxString& path, int answer = wxID_OK,
                                    qvl_file_dialog_offer* offer = nullptr)
        : path_(path), answer_(answer), offer_(offer)
    {
    }

protected:
    int OnInvoked(wxFileDialog* dialog) const override;

private:
    wxString path_;
    int answer_;
    qvl_file_dialog_offer* offer_;
};
