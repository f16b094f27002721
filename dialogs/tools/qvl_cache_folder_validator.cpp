#include "dialogs/tools/qvl_cache_folder_validator.h"

#include "core/qvl_number_validator.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/textctrl.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Whether the user the program runs as may make files in the folder.
bool writable_folder(const wxString& folder)
{
    return faccessat(AT_FDCWD, folder.fn_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// What is wrong with the folder for the cache, or nothing.
wxString folder_problem(const wxString& folder)
{
    if (!wxFileName(folder).IsAbsolute())
        return wxString::Format(_("Cache folder: \"%s\" is no absolute path (one that begins with \"/\")."), folder);
    if (!wxDirExists(folder))
        return wxString::Format(_("Cache folder: \"%s\" is no existing folder. Make it first, or choose one with "
                                  "\"...\"."),
                                folder);
    if (!writable_folder(folder))
        return wxString::Format(_("Cache folder: you may not write in \"%s\". Choose a folder of your own."),
                                folder);
    return wxString();
}

} // namespace

qvl_cache_folder_validator::qvl_cache_folder_validator(const qvl_cache_folder_validator& other)
    : wxValidator(), when_(other.when_)
{
    Copy(other);
}

void qvl_cache_folder_validator::attach(wxTextCtrl* field, const checked& when)
{
    field->SetValidator(qvl_cache_folder_validator(when));
    const wxString usual_tooltip = field->GetToolTipText();
    field->Bind(wxEVT_TEXT, [field, usual_tooltip](wxCommandEvent& event) {
        const auto* validator = dynamic_cast<qvl_cache_folder_validator*>(field->GetValidator());
        qvl_number_validator::mark(field, validator ? validator->problem(field) : wxString(), usual_tooltip);
        event.Skip();
    });
}

wxString qvl_cache_folder_validator::problem(wxTextCtrl* field) const
{
    return when_ && when_() ? folder_problem(field->GetValue()) : wxString();
}

bool qvl_cache_folder_validator::Validate(wxWindow* parent)
{
    auto* field = dynamic_cast<wxTextCtrl*>(GetWindow());
    const wxString text = field ? problem(field) : wxString();
    if (text.empty())
        return true;
    qvl_number_validator::refuse(field, text, parent);
    return false;
}
