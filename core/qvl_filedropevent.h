#pragma once
// The event a file drop target queues to its dialog: it carries its own copy
// of the dropped names, so that drops queued one after the other each reach
// the dialog with their own files.
#include <wx/arrstr.h>
#include <wx/event.h>

class qvl_filedropevent : public wxCommandEvent {
public:
    explicit qvl_filedropevent(const wxArrayString& names);

    const wxArrayString& names() const { return names_; }
    wxEvent* Clone() const override { return new qvl_filedropevent(*this); }

private:
    wxArrayString names_;
};

wxDECLARE_EVENT(QVL_EVT_FILEDROP, qvl_filedropevent);
