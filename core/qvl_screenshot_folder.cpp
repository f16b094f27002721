#include "core/qvl_screenshot_folder.h"

#include <wx/filename.h>
#include <wx/utils.h>

wxString default_screenshot_folder()
{
    wxString data;
    if (!wxGetEnv("XDG_DATA_HOME", &data) || !wxIsAbsolutePath(data))
        data = wxGetHomeDir() + "/.local/share";
    return data + "/quorvelle/screenshots/";
}
