#pragma once
// The application's log window: the active log target, created hidden at
// start-up. Lines logged on the main thread appear at once; lines logged on
// worker threads wait in a queue until the frame step calls flush. Every
// record is also passed on to the previous log target when asked to.
// Each line begins with its time and, for an error or a warning, the level's
// word, unless its text names its level itself (qvl_log_formatter).
// Repeated lines are summarised (qvl_log_repeats), and the window keeps the
// newest entries: past its limit the oldest note goes, or the oldest error
// or warning when it shows nothing else.
#include "app/qvl_log_repeats.h"

#include <wx/log.h>
#include <wx/string.h>
#include <wx/thread.h>

#include <cstddef>
#include <deque>

class wxTextCtrl;
class wxWindow;

class qvl_logwindow : public wxLogWindow {
public:
    // Entries the window shows, and worker-thread lines it queues, at most.
    static constexpr size_t most_entries = 1000;

    qvl_logwindow(wxWindow* parent, const wxString& title, bool show, bool pass_on);

    // Shows the queued worker-thread lines in arrival order, then the
    // summaries of repeats whose interval is over; main thread only.
    void flush();

    // One log line from another machine, stamped with the time it came:
    // "loglevel" followed by one digit N (0, 1 or 2) and the text, shown
    // when /stability/ loglevel is above N (a level-0 line also opens the
    // window); any other text is a line of its own, shown when loglevel is
    // above 0.
    void level_filter(const wxString& text);

    // Worker-thread lines waiting for the next flush.
    size_t pending() const;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& text, const wxLogRecordInfo& info) override;

private:
    // A line the window shows: its level and its characters in the text.
    struct shown_entry {
        wxLogLevel level;
        long length;
    };

    void take(wxLogLevel level, const wxString& text, const wxLogRecordInfo& info);
    void add(const qvl_log_line& line, bool worker);
    void show_line(const qvl_log_line& line);
    void forget_one_entry();

    mutable wxMutex mutex_{wxMUTEX_RECURSIVE};
    std::deque<qvl_log_line> queue_;
    qvl_log_repeats repeats_;
    wxTextCtrl* text_ = nullptr;
    std::deque<shown_entry> shown_;
};
