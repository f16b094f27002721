/*
 * Makes one folder for the process on demand and hands out its name. The mutex covers making,
 * reading and removing, so that threads asking at the same time get the same folder. An empty name
 * means there is none, also after a failure, so the next call tries again.
 */
#include "core/qvl_private_tempfolder.h"

#include "core/qvl_leftovers.h"
#include "core/qvl_log.h"

#include <wx/filename.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

std::mutex folder_mutex;
std::string folder;
// Holds the folder's lock while the folder is in use.
int folder_lock = -1;

void remove_at_exit()
{
    remove_private_temp_folder();
}

} // namespace

wxString private_temp_folder()
{
    std::lock_guard<std::mutex> lock(folder_mutex);
    if (folder.empty()) {
        std::string name = private_folder_pattern(wxFileName::GetTempDir().utf8_string());
        folder_lock = create_locked_folder(name);
        if (folder_lock < 0) {
            QVL_ERROR("could not make a private temporary folder in " + wxFileName::GetTempDir());
            return wxString();
        }
        // The static runs its initialiser once, so a folder made anew after a removal does not
        // register the handler again.
        static const bool registered = std::atexit(remove_at_exit) == 0;
        (void)registered;
        folder = name + "/";
    }
    return wxString::FromUTF8(folder);
}

void remove_private_temp_folder()
{
    std::lock_guard<std::mutex> lock(folder_mutex);
    if (folder.empty())
        return;
    remove_tree(folder);
    // Unlocked only after the removal, so that a starting instance does not take a half-removed
    // folder for a leftover.
    close(folder_lock);
    folder_lock = -1;
    folder.clear();
}
