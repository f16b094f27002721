#pragma once
// Where a file dialog starts: the folder where the last one of its kind was
// left, else the user's data folder (never the process's current folder).
// A kind keeps the path last chosen in its dialog under
// "filedialogproperties" and the kind's key.
#include <wx/string.h>

// The folder of the absolute path (the path itself when it names a folder)
// when that folder exists; the user's data folder otherwise.
wxString dialog_folder_of(const wxString& last_path);

// Where the dialog of the kind starts.
wxString dialog_start_folder(const wxString& kind);

// The path chosen in a dialog of the kind, for the next one to start beside.
void remember_dialog_choice(const wxString& kind, const wxString& chosen_path);
