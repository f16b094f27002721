#pragma once
// Files dropped on the main window: sets are loaded, everything else goes to
// the media manager at the drop point.
#include <wx/dnd.h>

class qvl_droptarget : public wxFileDropTarget {
public:
    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& names) override;
};
