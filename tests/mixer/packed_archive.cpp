#include "tests/mixer/packed_archive.h"

#include <wx/mstream.h>
#include <wx/zipstrm.h>

#include <fstream>
#include <memory>

void write_bytes(const wxString& path, const std::string& bytes)
{
    std::ofstream(path.utf8_string(), std::ios::binary) << bytes;
}

std::vector<std::string> entry_names(const std::string& archive)
{
    wxMemoryInputStream in(archive.data(), archive.size());
    wxZipInputStream zip(in);
    std::vector<std::string> names;
    while (std::unique_ptr<wxZipEntry> entry{zip.GetNextEntry()})
        names.push_back(entry->GetName(wxPATH_UNIX).utf8_string());
    return names;
}

size_t leftovers(const wxString& folder, int flags)
{
    wxArrayString found;
    if (wxDirExists(folder))
        wxDir(folder).GetAllFiles(folder, &found, "qvl_saved*", flags);
    return found.size();
}
