#include "dialogs/tools/qvl_cache_folder_validator.h"

#include "core/qvl_text_validator.h"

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

void qvl_cache_folder_validator::attach(wxTextCtrl* field, const checked& when)
{
    qvl_text_validator::attach(field, [when](const wxString& folder) {
        return when && when() ? folder_problem(folder) : wxString();
    });
}
