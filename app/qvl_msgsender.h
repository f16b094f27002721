#pragma once
// Keeps idle events flowing to the main window while the object graph is torn
// down at shutdown.
#include <wx/thread.h>

class msgsender : public wxThread {
public:
    msgsender() : wxThread(wxTHREAD_JOINABLE) {}

protected:
    ExitCode Entry() override;
};
