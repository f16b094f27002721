#pragma once
// Lets a native dialog accept files dragged onto it: each drop keeps the
// names and queues a qvl_filedropevent with its own copy of them to the
// dialog, which handles it later in its normal event processing.
#include <wx/dnd.h>

class wxDialog;

class qvl_filedroptarget : public wxFileDropTarget {
public:
    qvl_filedroptarget() = default;
    explicit qvl_filedroptarget(wxDialog* target) : target_(target) {}
    explicit qvl_filedroptarget(const wxArrayString& names) : names_(names) {}

    // Keeps the names, queues the event when there is a target; accepts the drop.
    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& names) override;

    // The names of the last drop (or those given at construction).
    const wxArrayString& names() const { return names_; }

private:
    wxArrayString names_;
    wxDialog* target_ = nullptr;
};
