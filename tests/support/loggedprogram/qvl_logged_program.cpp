// The program as it runs, except that its log window passes every line on to
// stderr instead of to the windowing library's own target (as the app
// runner's child has it): a tool that watches the running program from
// outside reads there what its log window shows. Each line starts with the
// level it was logged at.
#include "app/qvlApp.h"

#include <wx/log.h>

#include <cstdio>

namespace {

const char* level_word(wxLogLevel level)
{
    switch (level) {
    case wxLOG_FatalError:
    case wxLOG_Error:
        return "error";
    case wxLOG_Warning:
        return "warning";
    default:
        return "note";
    }
}

class stderr_log : public wxLog {
protected:
    void DoLogRecord(wxLogLevel level, const wxString& text, const wxLogRecordInfo&) override
    {
        std::fprintf(stderr, "log %s: %s\n", level_word(level), text.utf8_string().c_str());
        std::fflush(stderr);
    }
};

// The log target is set where the app runner sets it: the windowing
// library sets up its own while it starts.
class logged_app : public qvlApp {
public:
    bool OnInit() override
    {
        delete wxLog::SetActiveTarget(new stderr_log);
        return qvlApp::OnInit();
    }
};

} // namespace

int main(int argc, char** argv)
{
    wxApp::SetInstance(new logged_app);
    return wxEntry(argc, argv);
}
