// The picture-sequence matching taking a file name of any content in a
// folder of numbered pictures: it answers the number of digits that end the
// name and collects only files of that folder.
#include "fuzz/qvl_fuzz_environment.h"
#include "media/qvl_cachedpicturefolder.h"

#include <wx/filename.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The folder, with pictures named as users name them (their content plays
// no part in the matching).
const std::string& picture_folder()
{
    static const std::string folder = [] {
        const std::string path = qvl_fuzz_environment() + "/pictures";
        std::filesystem::create_directories(path + "/sub");
        for (const char* name : {"shot0001.png", "shot0002.png", "Shot0003.PNG", "a*b01.png", "x?y22.jpg",
                                 ".hidden001.png", "sub/shot0004.png", "B\xc3\xbchne_07.png", "12.png"})
            std::ofstream(path + "/" + name) << "picture";
        return path;
    }();
    return folder;
}

size_t trailing_digits(const wxString& name)
{
    size_t n = 0;
    while (n < name.length() && name[name.length() - 1 - n] >= '0' && name[name.length() - 1 - n] <= '9')
        ++n;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string name(reinterpret_cast<const char*>(data), size);
    // A name, not a path: a path could send the count of files through the
    // whole file system.
    if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
        return 0;
    const wxString folder = wxString::FromUTF8(picture_folder()) + "/";
    const wxString file = folder + wxString::FromUTF8(name);
    wxArrayString files;
    const int digits = qvl_cachedpicturefolder::collect_sequence_files(file, files);
    if (size_t(digits) != trailing_digits(wxFileName(file).GetName()))
        std::abort();
    if (digits == 0 && !files.empty())
        std::abort();
    for (const wxString& found : files)
        if (!found.StartsWith(folder) || found.Mid(folder.length()).Contains("/"))
            std::abort();
    return 0;
}
