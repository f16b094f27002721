#pragma once
// Where the program's files are. The resources folder holds what the program
// ships and is only read: share/quorvelle/ beside the folder of the program
// when it is installed, else the source tree's resources/ folder. What the
// user makes lives in the user's own folders, as the desktop's base-directory
// rules place them: the settings in $XDG_CONFIG_HOME/quorvelle/, the shows,
// sets and screenshots in $XDG_DATA_HOME/quorvelle/, the frame cache in
// $XDG_CACHE_HOME/quorvelle/cache/ (a variable that is unset, empty or no
// absolute path stands for ~/.config, ~/.local/share and ~/.cache).
#include <wx/string.h>

// The resources folder followed by the path separator; found once.
const wxString& resources_folder();

// The resources folder followed by the relative name.
wxString resource_path(const wxString& relative);

// The path relative to the resources folder when it lies inside it (links
// resolved; a file still to be made counts by its folder), else empty.
wxString path_in_resources(const wxString& path);

// Whether the path lies inside the resources folder.
bool is_shipped_path(const wxString& path);

// Points the program at another resources folder (test fixtures).
void set_resources_folder(const wxString& folder);

// The folder of the settings and the user's other configuration files
// (password, kiosk shows, branding), followed by the path separator; made
// when missing.
wxString settings_folder();

// The folder of the shows, sets and screenshots the user makes, followed by
// the path separator; made when missing.
wxString user_data_folder();

// The default folder of the frame cache, followed by the path separator.
wxString default_cache_folder();

// Makes the folder, and every missing folder above it, for the user alone
// (0700), as the desktop's base-directory rules ask of the user's folders;
// a folder that exists is left as it is. Whether the folder exists afterwards.
bool make_private_folder(const wxString& folder);
