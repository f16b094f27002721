/*
 * Checks a requested path in two stages: first its text against the names of held media, then its
 * resolved form against the folders. File and folder are both resolved before they are compared,
 * so links and ".." count by where they lead.
 */
#include "io/qvl_remotepaths.h"

#include "core/qvl_resources.h"
#include "core/qvl_settings.h"
#include "media/qvl_cached_media.h"
#include "media/qvl_mediamanager.h"

#include <wx/tokenzr.h>
#include <wx/utils.h>

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace {

// The path with every link and "." or ".." resolved; empty when it does not
// exist.
wxString real_path_of(const wxString& path)
{
    char resolved[PATH_MAX];
    if (path.empty() || !realpath(path.utf8_string().c_str(), resolved))
        return wxString();
    return wxString::FromUTF8(resolved);
}

} // namespace

bool qvl_remotepaths::admits(const wxString& path)
{
    // Compared as given, so a held name passes even when its file is gone.
    if (is_held_medium(path))
        return true;
    const wxString real_path = real_path_of(path);
    struct stat status {};
    if (real_path.empty() || stat(real_path.utf8_string().c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    wxString folders;
    {
        qvl_use<qvl_settings> settings;
        folders = settings->get_string("/osc/receiving/", "load_folders", wxGetHomeDir());
    }
    if (is_inside(real_path, resources_folder()))
        return true;
    // Empty entries are skipped: "/a;;/b" gives two folders.
    wxStringTokenizer list(folders, ";", wxTOKEN_STRTOK);
    while (list.HasMoreTokens()) {
        if (is_inside(real_path, list.GetNextToken()))
            return true;
    }
    return false;
}

bool qvl_remotepaths::is_held_medium(const wxString& path)
{
    if (!the_media_manager)
        return false;
    for (const std::shared_ptr<qvl_cached_media>& medium : the_media_manager->media_snapshot()) {
        if (medium->file_name == path)
            return true;
    }
    return false;
}

bool qvl_remotepaths::is_inside(const wxString& real_path, const wxString& folder)
{
    wxString real_folder = real_path_of(folder);
    // Without this return a missing folder would become "/" below and match every absolute path.
    if (real_folder.empty())
        return false;
    // The slash ends the match at a whole folder name: "/a/show" must not admit "/a/shows/x".
    if (!real_folder.EndsWith("/"))
        real_folder += "/";
    return real_path.StartsWith(real_folder);
}
