/*
 * Gives the settings path of a file's entry, once the store has made its key the newest.
 */
#include "core/qvl_media_file_settings.h"

#include "core/qvl_settings.h"

const char* const qvl_media_file_settings::folder = "/media/mediafilesettings/";

wxString qvl_media_file_settings::entry(qvl_settings& settings, const wxString& path)
{
    const wxString key = qvl_settings::make_key(path);
    settings.keep_newest(folder, key, most_entries);
    return folder + key;
}
