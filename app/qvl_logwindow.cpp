#include "app/qvl_logwindow.h"

#include "app/qvl_log_formatter.h"
#include "core/qvl_log_only_errors.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"

#include <wx/frame.h>
#include <wx/intl.h>
#include <wx/textctrl.h>
#include <wx/time.h>

#include <algorithm>
#include <numeric>
#include <vector>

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

// Errors and warnings are kept longer than the other lines.
bool is_note(wxLogLevel level)
{
    return level > wxLOG_Warning;
}

// The oldest note of the entries, else the oldest entry.
template <class Entries>
typename Entries::iterator oldest_note(Entries& entries)
{
    const auto note = std::find_if(entries.begin(), entries.end(), [](const auto& entry) { return is_note(entry.level); });
    return note != entries.end() ? note : entries.begin();
}

} // namespace

qvl_logwindow::qvl_logwindow(wxWindow* parent, const wxString& title, bool show, bool pass_on)
    : wxLogWindow(parent, title, show, pass_on)
{
    GetFrame()->SetSize(50, 50, 600, 400);
    delete SetFormatter(new qvl_log_formatter);
    for (wxWindow* child : GetFrame()->GetChildren())
        if (auto* text = wxDynamicCast(child, wxTextCtrl))
            text_ = text;
    // Long lines wrap at the window's edge: each line is read whole without
    // a scroll bar, which the desktop may show only under the pointer.
    if (text_)
        text_->SetWindowStyleFlag((text_->GetWindowStyleFlag() & ~wxTE_DONTWRAP) | wxTE_WORDWRAP);
}

// A record logged where errors go into the log only (the windowing
// library's own errors there among them) is shown, and passed on at the
// level of a line that no box shows.
void qvl_logwindow::DoLogRecord(wxLogLevel level, const wxString& text, const wxLogRecordInfo& info)
{
    take(qvl_log_only_errors::active() ? std::max<wxLogLevel>(level, wxLOG_Status) : level, text, info);
}

void qvl_logwindow::take(wxLogLevel level, const wxString& text, const wxLogRecordInfo& info)
{
    wxMutexLocker lock(mutex_);
    const qvl_log_line line{level, text, info};
    std::vector<qvl_log_line> summaries;
    if (!repeats_.admit(line, summaries))
        return;
    const bool worker = logged_on_worker(info);
    for (const qvl_log_line& summary : summaries)
        add(summary, worker);
    add(line, worker);
}

// A line of a worker thread waits for the flush; a full queue lets its
// oldest note go first.
void qvl_logwindow::add(const qvl_log_line& line, bool worker)
{
    if (!worker) {
        show_line(line);
        return;
    }
    if (queue_.size() >= most_entries)
        queue_.erase(oldest_note(queue_));
    queue_.push_back(line);
}

void qvl_logwindow::show_line(const qvl_log_line& line)
{
    const long before = text_ ? text_->GetLastPosition() : 0;
    wxLogWindow::DoLogRecord(line.level, line.text, line.info);
    if (!text_)
        return;
    shown_.push_back({line.level, text_->GetLastPosition() - before});
    while (shown_.size() > most_entries)
        forget_one_entry();
}

void qvl_logwindow::forget_one_entry()
{
    const auto doomed = oldest_note(shown_);
    const long start = std::accumulate(shown_.begin(), doomed, 0L,
                                       [](long sum, const shown_entry& entry) { return sum + entry.length; });
    text_->Remove(start, start + doomed->length);
    shown_.erase(doomed);
}

void qvl_logwindow::flush()
{
    wxMutexLocker lock(mutex_);
    while (!queue_.empty()) {
        show_line(queue_.front());
        queue_.pop_front();
    }
    for (const qvl_log_line& summary : repeats_.due(wxGetUTCTimeMillis().GetValue()))
        show_line(summary);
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
        allowed = settings->get(qvl_ranges::log_level);
    }
    if (allowed == 0)
        return;
    wxLogRecordInfo info(__FILE__, __LINE__, __func__, wxLOG_COMPONENT);
    info.timestampMS = wxGetUTCTimeMillis().GetValue();
    wxString rest;
    if (!text.StartsWith(remote_prefix, &rest)) {
        take(wxLOG_Status, text, info);
        return;
    }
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
