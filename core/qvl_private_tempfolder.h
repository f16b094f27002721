#pragma once
// A folder of this process's own in the system's temporary folder, made on
// first use with a unique name and mode 0700 (no other user can plant files
// or links in it), removed with its contents when the process ends, and
// locked while it is in use (see qvl_leftovers.h: a start removes the folders
// of instances that were killed). Files
// unpacked for the program's own use (effect pictures, packed show files) go
// here instead of under predictable names in the shared temporary folder.
#include <wx/string.h>

// The folder, ending in "/"; empty (and reported) when it cannot be made.
wxString private_temp_folder();

// Removes the folder and everything in it; the next use makes a new one.
void remove_private_temp_folder();
