#pragma once
// Writing a whole file safely: the content goes to a new temporary file beside
// the target, which is then renamed over the target, so that a failed write
// leaves the previous file as it was.
#include <wx/string.h>

#include <string>

enum class qvl_file_access {
    shared,     // read and write for everyone the process's umask allows
    owner_only, // read and write for the owner alone (0600)
};

// False with the reason in problem when the file could not be written.
bool replace_file(const wxString& target, const std::string& content, qvl_file_access access,
                  wxString& problem);
