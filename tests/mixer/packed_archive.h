#pragma once
// What tests of packed shows read back: file contents, the entry names of an
// archive as the zip library lists them, and stray member files; and
// archives of huge entries made without packing their bytes one by one.
#include <wx/dir.h>
#include <wx/string.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

void write_bytes(const wxString& path, const std::string& bytes);
std::vector<std::string> entry_names(const std::string& archive);
// Files named like a packed show's entry in the folder (and below it with
// wxDIR_DEFAULT).
size_t leftovers(const wxString& folder, int flags = wxDIR_DEFAULT);

// A zip archive of count deflated entries of no bytes, named e0, e1, ...
// (with the end records of 64-bit zip archives for more than 65535), as a
// zip tool packs them: about 90 bytes an entry.
std::string empty_entries_archive(size_t count);

// A zip archive of deflated entries (name, unpacked size) of zero bytes: a
// few kilobytes of archive for every 250 MiB unpacked. An understated
// archive says each entry unpacks to 100 bytes.
std::string zeros_archive(const std::vector<std::pair<std::string, size_t>>& entries, bool understated = false);
