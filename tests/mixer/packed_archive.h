#pragma once
// What tests of packed shows read back: file contents, the entry names of an
// archive as the zip library lists them, and stray member files.
#include <wx/dir.h>
#include <wx/string.h>

#include <string>
#include <vector>

void write_bytes(const wxString& path, const std::string& bytes);
std::vector<std::string> entry_names(const std::string& archive);
// Files named like a packed show's entry in the folder (and below it with
// wxDIR_DEFAULT).
size_t leftovers(const wxString& folder, int flags = wxDIR_DEFAULT);
