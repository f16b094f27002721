#include "core/qvl_resources.h"

#include <wx/filename.h>
#include <wx/stdpaths.h>

namespace {

wxString with_separator(wxString folder)
{
    if (!folder.EndsWith(wxFileName::GetPathSeparator()))
        folder += wxFileName::GetPathSeparator();
    return folder;
}

wxString find_resources_folder()
{
    wxFileName beside(wxStandardPaths::Get().GetExecutablePath());
    beside.AppendDir("resources");
    if (beside.DirExists())
        return with_separator(beside.GetPath());
    return with_separator(wxString::FromUTF8(QVL_SOURCE_RESOURCES));
}

// Empty until found or set.
wxString& folder_store()
{
    static wxString folder;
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

wxString config_folder_path(wxString& relative)
{
    relative = resources_folder() + relative;
    return relative;
}

void set_resources_folder(const wxString& folder)
{
    folder_store() = with_separator(folder);
}
