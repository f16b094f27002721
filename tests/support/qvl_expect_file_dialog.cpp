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

// The file the dialog proposes; the first one of a dialog that takes several.
wxString proposed_file(wxFileDialog* dialog)
{
    if (!dialog->HasFlag(wxFD_MULTIPLE))
        return dialog->GetFilename();
    wxArrayString files;
    dialog->GetFilenames(files);
    return files.empty() ? wxString() : files[0];
}

} // namespace

std::string qvl_folder_name(const wxString& folder)
{
    std::string name = folder.utf8_string();
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    return name;
}

int qvl_expect_file_dialog::OnInvoked(wxFileDialog* dialog) const
{
    if (offer_)
        *offer_ = {dialog->GetMessage(), dialog->GetDirectory(), proposed_file(dialog), dialog->GetWildcard()};
    dialog->SetPath(path_);
    if (answer_ == wxID_OK)
        qvl_run_events_until([this, dialog] { return chosen_path(dialog) == path_; });
    return answer_;
}
