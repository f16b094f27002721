/*
 * Turns the path remembered for a kind of dialog into a folder that exists now.
 * remember_dialog_choice stores the path and dialog_start_folder reads it back under the same key.
 */
#include "core/qvl_dialog_folder.h"

#include "core/qvl_resources.h"
#include "core/qvl_settings.h"

#include <wx/filename.h>

namespace {

const char* const dialog_path = "filedialogproperties";

} // namespace

wxString dialog_folder_of(const wxString& last_path)
{
    if (wxFileName(last_path).IsAbsolute()) {
        if (wxFileName::DirExists(last_path))
            return last_path;
        // Keeps the volume, without which a Windows path would lose its drive.
        const wxString folder = wxFileName(last_path).GetPath(wxPATH_GET_VOLUME);
        if (!folder.empty() && wxFileName::DirExists(folder))
            return folder;
    }
    return user_data_folder();
}

wxString dialog_start_folder(const wxString& kind)
{
    return dialog_folder_of(qvl_use<qvl_settings>()->get_string(dialog_path, kind, wxString()));
}

void remember_dialog_choice(const wxString& kind, const wxString& chosen_path)
{
    // An empty path leaves the earlier choice in place.
    if (!chosen_path.empty())
        qvl_use<qvl_settings>()->set_string(dialog_path, kind, chosen_path);
}
