#pragma once
// The log target of the program's start before its log window exists: it
// keeps what is logged, so that no error opens a box then (a box before the
// windows exist holds the start, and the output, until someone answers it),
// and hands the lines to the log window once that is made. It takes the
// place of the active target while it lives, or until it steps aside.
#include "app/qvl_log_repeats.h"

#include <wx/log.h>

#include <vector>

class qvl_logwindow;

class qvl_startup_log : public wxLog {
public:
    qvl_startup_log();
    ~qvl_startup_log() override;
    qvl_startup_log(const qvl_startup_log&) = delete;
    qvl_startup_log& operator=(const qvl_startup_log&) = delete;

    // Gives the place back to the target it took it from; the log window is
    // made after this, so that it passes its lines on to that target.
    void step_aside();
    // Shows the kept lines in the log window without passing them on.
    void hand_over(qvl_logwindow& window);

protected:
    void DoLogRecord(wxLogLevel level, const wxString& text, const wxLogRecordInfo& info) override;

private:
    wxLog* previous_;
    bool active_ = true;
    std::vector<qvl_log_line> kept_;
};
