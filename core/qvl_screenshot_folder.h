#pragma once
// Where screenshots go while the operator has chosen no folder: the folder
// "screenshots" in the program's folder of the user's data, that is
// $XDG_DATA_HOME (when set to an absolute path, else ~/.local/share)
// followed by "/quorvelle/screenshots/" (with the trailing separator).
#include <wx/string.h>

wxString default_screenshot_folder();
