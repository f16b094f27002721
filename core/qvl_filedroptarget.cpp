/*
 * Passes a drop on through the event queue, which takes ownership of the event; without a target
 * only names() tells of it.
 */
#include "core/qvl_filedroptarget.h"

#include "core/qvl_filedropevent.h"

#include <wx/dialog.h>

bool qvl_filedroptarget::OnDropFiles(wxCoord, wxCoord, const wxArrayString& names)
{
    names_ = names;
    if (target_)
        target_->GetEventHandler()->QueueEvent(new qvl_filedropevent(names));
    return true;
}
