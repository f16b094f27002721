#pragma once
// What a sender on the network may have this machine open by name: a
// regular file (a link counts as the file it leads to) inside one of the
// load folders ("/osc/receiving/" "load_folders", separated by ";", the home
// folder by default) or inside the resources folder, or a name the media
// manager already holds. Nothing is opened to find out.
#include <wx/string.h>

class qvl_remotepaths {
public:
    static bool admits(const wxString& path);

private:
    static bool is_held_medium(const wxString& path);
    static bool is_inside(const wxString& real_path, const wxString& folder);
};
