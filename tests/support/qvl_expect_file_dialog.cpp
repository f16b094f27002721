#include "tests/support/qvl_expect_file_dialog.h"

#include "tests/support/qvl_test_gui.h"

namespace {

// The dialog's chosen path; the first one of a dialog that takes several.
wxString chosen_path(wxFileDialog* dialog)
{
    if (!dialog->HasFlag(wxFD_MULTIPLE))
        return dialog->GetPath();
    wxArrayString paths;
    dialog->GetPaths(paths);
    return paths.empty() ? wxString() : paths[0];
}

} // namespace

int qvl_expect_file_dialog::OnInvoked(wxFileDialog* dialog) const
{
    if (offer_)
        *offer_ = {dialog->GetMessage(), dialog->GetDirectory(), dialog->GetFilename(), dialog->GetWildcard()};
    dialog->SetPath(path_);
    if (answer_ == wxID_OK)
        qvl_run_events_until([this, dialog] { return chosen_path(dialog) == path_; });
    return answer_;
}
