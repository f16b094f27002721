/*
 * Loads dropped qvs files one by one as they are met and collects the others, to open them
 * together afterwards.
 */
#include "app/qvl_droptarget.h"

#include "app/qvl_neighbour_services.h"
#include "core/qvl_globals.h"

#include <wx/filename.h>

bool qvl_droptarget::OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& names)
{
    wxArrayString media;
    for (const wxString& name : names) {
        if (wxFileName(name).GetExt() == "qvs")
            load_set_file(name);
        else
            media.Add(name);
    }
    // Drop points count y from the top; this counts it from the bottom: in a height of 600, 150
    // becomes 450.
    open_media_files_at(media, x, static_cast<int>(canvas_height) - y);
    return false;
}
