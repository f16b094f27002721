#include "core/qvl_private_tempfolder.h"

#include "core/qvl_log.h"

#include <wx/filename.h>

#include <cstdlib>
#include <ftw.h>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::mutex folder_mutex;
std::string folder;

int remove_entry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path);
}

void remove_at_exit()
{
    remove_private_temp_folder();
}

} // namespace

wxString private_temp_folder()
{
    std::lock_guard<std::mutex> lock(folder_mutex);
    if (folder.empty()) {
        std::string pattern = wxFileName::GetTempDir().utf8_string() + "/quorvelle-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!mkdtemp(name.data())) {
            QVL_ERROR("could not make a private temporary folder in " + wxFileName::GetTempDir());
            return wxString();
        }
        static const bool registered = std::atexit(remove_at_exit) == 0;
        (void)registered;
        folder = std::string(name.data()) + "/";
    }
    return wxString::FromUTF8(folder);
}

void remove_private_temp_folder()
{
    std::lock_guard<std::mutex> lock(folder_mutex);
    if (folder.empty())
        return;
    nftw(folder.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    folder.clear();
}
