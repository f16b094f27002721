#pragma once
// The application's log window: the active log target, created hidden at
// start-up. Lines logged on the main thread appear at once; lines logged on
// worker threads wait in a queue until the frame step calls flush. Every
// record is also passed on to the previous log target when asked to.
#include <wx/log.h>
#include <wx/string.h>
#include <wx/thread.h>

#include <cstddef>
#include <deque>

class wxWindow;

class qvl_logwindow : public wxLogWindow {
public:
    qvl_logwindow(wxWindow* parent, const wxString& title, bool show, bool pass_on);

    // Shows the queued worker-thread lines in arrival order; main thread only.
    // After 999 such lines the next place is taken by a stop line, and from
    // then on worker-thread lines are dropped.
    void flush();

    // One log line from another machine: "loglevel" followed by one digit N
    // (0, 1 or 2) and the text, shown when /stability/ loglevel is above N;
    // a level-0 line also opens the window.
    void level_filter(const wxString& text);

    // Worker-thread lines waiting for the next flush.
    size_t pending() const;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& text, const wxLogRecordInfo& info) override;

private:
    struct entry {
        wxLogLevel level;
        wxString text;
        wxLogRecordInfo info; // timestamp and origin of the record
    };

    static constexpr int stop_place = 1000; // the flushed line that becomes the stop line

    void take(wxLogLevel level, const wxString& text, const wxLogRecordInfo& info);
    void show_line(wxLogLevel level, const wxString& text, const wxLogRecordInfo& info);
    void show_stop_line(const entry& oldest);
    bool stopped() const { return shown_ >= stop_place; }

    mutable wxMutex mutex_{wxMUTEX_RECURSIVE};
    std::deque<entry> queue_;
    int shown_ = 0; // queued entries taken by flush
};
