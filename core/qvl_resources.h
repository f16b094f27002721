#pragma once
// The resources folder: resources/ beside the program when it is installed,
// else the source tree's resources/ folder.
#include <wx/string.h>

// The resources folder followed by the path separator; found once.
const wxString& resources_folder();

// The resources folder followed by the relative name.
wxString resource_path(const wxString& relative);

// The resources folder, the path separator and the relative folder name; the
// argument is replaced by the result as well.
wxString config_folder_path(wxString& relative);

// Points the program at another resources folder (test fixtures).
void set_resources_folder(const wxString& folder);
