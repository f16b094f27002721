#include "app/qvl_logwindow.h"

#include "core/qvl_settings.h"

#include <wx/frame.h>
#include <wx/intl.h>

namespace {

// Whether a record was logged on a worker thread. The windowing library
// holds such records back and plays them back on the main thread when it is
// idle, so the thread that logged the record counts, not the one delivering
// it. Before the main thread is known every record counts as the main one's.
bool logged_on_worker(const wxLogRecordInfo& info)
{
    const wxThreadIdType main_thread = wxThread::GetMainId();
    return !wxThread::IsMain() || (main_thread != 0 && info.threadId != main_thread);
}

// Where the level of a remote line stands: right after this prefix.
const wxString remote_prefix = "loglevel";

} // namespace

qvl_logwindow::qvl_logwindow(wxWindow* parent, const wxString& title, bool show, bool pass_on)
    : wxLogWindow(parent, title, show, pass_on)
{
    GetFrame()->SetSize(50, 50, 600, 400);
}

void qvl_logwindow::DoLogRecord(wxLogLevel level, const wxString& text, const wxLogRecordInfo& info)
{
    take(level, text, info);
}

void qvl_logwindow::take(wxLogLevel level, const wxString& text, const wxLogRecordInfo& info)
{
    wxMutexLocker lock(mutex_);
    if (!logged_on_worker(info)) {
        show_line(level, text, info);
        return;
    }
    // Places after the stop line are never shown: such lines are dropped
    // instead of piling up.
    if (shown_ + static_cast<int>(queue_.size()) < stop_place)
        queue_.push_back({level, text, info});
}

void qvl_logwindow::show_line(wxLogLevel level, const wxString& text, const wxLogRecordInfo& info)
{
    wxLogWindow::DoLogRecord(level, text, info);
}

void qvl_logwindow::flush()
{
    wxMutexLocker lock(mutex_);
    while (!queue_.empty() && !stopped()) {
        ++shown_;
        if (stopped()) {
            show_stop_line(queue_.front());
            queue_.clear();
            return;
        }
        const entry oldest = queue_.front();
        queue_.pop_front();
        show_line(oldest.level, oldest.text, oldest.info);
    }
}

void qvl_logwindow::show_stop_line(const entry& oldest)
{
    show_line(oldest.level, wxString::Format(_("--- last entry, stop logging after %i entries"), stop_place),
              oldest.info);
}

size_t qvl_logwindow::pending() const
{
    wxMutexLocker lock(mutex_);
    return queue_.size();
}

void qvl_logwindow::level_filter(const wxString& text)
{
    int allowed = 0;
    {
        qvl_use<qvl_settings> settings;
        allowed = settings->get_int("/stability/", "loglevel", 1);
    }
    wxString rest;
    if (allowed == 0 || !text.StartsWith(remote_prefix, &rest))
        return;
    const wxLogRecordInfo info(__FILE__, __LINE__, __func__, wxLOG_COMPONENT); // timestamp 0
    long level = 0;
    if (!rest.Left(1).ToLong(&level)) {
        take(wxLOG_Status, _("ERROR: malformed loglevel"), info);
        return;
    }
    if (level > 2) {
        take(wxLOG_Status, wxString::Format(_("ERROR: out-of-range loglevel %ld"), level), info);
        return;
    }
    if (allowed >= level + 1)
        take(wxLOG_Status, rest.Mid(1), info);
    if (level == 0 && wxThread::IsMain())
        Show();
}
