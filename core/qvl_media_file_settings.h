#pragma once
// The settings kept for each video file and picture-sequence folder the
// program opened, under "/media/mediafilesettings/" of the settings store:
// an entry each (named by the path's key), holding its path and how it is
// read. The store keeps the entries of the most_entries files and folders
// opened last; opening one more drops the one opened longest ago, so that
// the settings file, with its other settings at their largest, stays within
// what its reader takes (an entry of the longest path takes about 30 KB).
#include <wx/string.h>

#include <cstddef>

class qvl_settings;

class qvl_media_file_settings {
public:
    static constexpr size_t most_entries = 500;
    // The path of the entries under the store's root.
    static const char* const folder;

    // The settings path of the entry of the file or folder of that path,
    // made the newest (entries past most_entries are dropped, the oldest
    // first).
    static wxString entry(qvl_settings& settings, const wxString& path);
};
