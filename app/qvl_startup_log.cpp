#include "app/qvl_startup_log.h"

#include "app/qvl_logwindow.h"

// The default target is made first (the windowing library's own, which shows
// errors in boxes), so that the log window passes its lines on to it later.
qvl_startup_log::qvl_startup_log() : previous_(wxLog::GetActiveTarget())
{
    wxLog::SetActiveTarget(this);
}

qvl_startup_log::~qvl_startup_log()
{
    step_aside();
}

void qvl_startup_log::step_aside()
{
    if (!active_)
        return;
    active_ = false;
    wxLog::SetActiveTarget(previous_);
}

void qvl_startup_log::hand_over(qvl_logwindow& window)
{
    window.PassMessages(false);
    for (const qvl_log_line& line : kept_)
        wxLog::OnLog(line.level, line.text, line.info);
    window.PassMessages(true);
    kept_.clear();
}

// Records reach a target on the main thread only: the windowing library
// holds those of other threads back until then.
void qvl_startup_log::DoLogRecord(wxLogLevel level, const wxString& text, const wxLogRecordInfo& info)
{
    if (kept_.size() < qvl_logwindow::most_entries)
        kept_.push_back({level, text, info});
}
