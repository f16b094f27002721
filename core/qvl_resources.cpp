/*
 * Works out the program's folders and returns their names with a closing separator, so that a file
 * name can be appended directly. The resources folder is searched for once and then kept in
 * folder_store, while the user's folders are worked out from the environment at every call.
 * path_in_resources compares resolved paths, so that a link or ".." cannot disguise where a file
 * lies.
 */
#include "core/qvl_resources.h"

#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include <climits>
#include <cstdlib>

namespace {

// The desktop's base-directory rules make missing user folders private.
const int private_folder_permissions = 0700;
const char* const program_folder = "quorvelle";

wxString with_separator(wxString folder)
{
    if (!folder.EndsWith(wxFileName::GetPathSeparator()))
        folder += wxFileName::GetPathSeparator();
    return folder;
}

wxString find_resources_folder()
{
    wxFileName installed(wxStandardPaths::Get().GetExecutablePath());
    // Goes from the program's folder to its sibling: /usr/bin/program leads to
    // /usr/share/quorvelle.
    installed.RemoveLastDir();
    installed.AppendDir("share");
    installed.AppendDir(program_folder);
    if (installed.DirExists())
        return with_separator(installed.GetPath());
    return with_separator(wxString::FromUTF8(QVL_SOURCE_RESOURCES));
}

// Empty until found or set.
wxString& folder_store()
{
    static wxString folder;
    return folder;
}

// The path with every link and "." or ".." resolved; empty when it does not
// exist.
wxString real_path_of(const wxString& path)
{
    char resolved[PATH_MAX];
    if (path.empty() || !realpath(path.utf8_string().c_str(), resolved))
        return wxString();
    return wxString::FromUTF8(resolved);
}

// The base folder the variable names, else the one below the home folder.
wxString base_folder(const char* variable, const wxString& below_home)
{
    const char* value = std::getenv(variable);
    if (value && value[0] == '/')
        return with_separator(wxString::FromUTF8(value));
    return with_separator(with_separator(wxGetHomeDir()) + below_home);
}

wxString made(const wxString& folder)
{
    // The result is not passed on: the name is returned even when the folder could not be made.
    make_private_folder(folder);
    return folder;
}

} // namespace

const wxString& resources_folder()
{
    wxString& folder = folder_store();
    if (folder.empty())
        folder = find_resources_folder();
    return folder;
}

wxString resource_path(const wxString& relative)
{
    return resources_folder() + relative;
}

wxString path_in_resources(const wxString& path)
{
    const wxString shipped = real_path_of(resources_folder());
    wxString real = real_path_of(path);
    // realpath fails for a file that does not exist yet, so its folder is resolved and the name
    // put back on. If the folder is missing too, the path counts as outside.
    if (real.empty()) {
        const wxFileName name(path);
        const wxString folder = real_path_of(name.GetPath());
        if (!folder.empty())
            real = with_separator(folder) + name.GetFullName();
    }
    wxString relative;
    // The separator at the end keeps a neighbour such as /usr/share/quorvelle2 from matching
    // /usr/share/quorvelle. The resources folder itself does not match either and gives an empty
    // result.
    if (shipped.empty() || real.empty() || !real.StartsWith(with_separator(shipped), &relative))
        return wxString();
    return relative;
}

bool is_shipped_path(const wxString& path)
{
    return !path_in_resources(path).empty();
}

void set_resources_folder(const wxString& folder)
{
    // Writes to the string that resources_folder returns by reference, so references taken earlier
    // show the new folder too. Set before the first use, it also spares the search.
    folder_store() = with_separator(folder);
}

wxString settings_folder()
{
    return made(with_separator(base_folder("XDG_CONFIG_HOME", ".config") + program_folder));
}

wxString user_data_folder()
{
    return made(with_separator(base_folder("XDG_DATA_HOME", ".local/share") + program_folder));
}

wxString default_cache_folder()
{
    // Only names the folder; unlike the two functions above, it makes nothing.
    return with_separator(base_folder("XDG_CACHE_HOME", ".cache") + program_folder) + "cache" +
           wxFileName::GetPathSeparator();
}

bool make_private_folder(const wxString& folder)
{
    return wxFileName::DirExists(folder) ||
           wxFileName::Mkdir(folder, private_folder_permissions, wxPATH_MKDIR_FULL);
}
