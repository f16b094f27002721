/*
 * Joins the user's data folder, "screenshots" and the platform's path separator.
 */
#include "core/qvl_screenshot_folder.h"

#include "core/qvl_resources.h"

#include <wx/filename.h>

wxString default_screenshot_folder()
{
    return user_data_folder() + "screenshots" + wxFileName::GetPathSeparator();
}
