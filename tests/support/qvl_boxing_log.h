#pragma once
// The windowing library's own log target, which shows errors (not status
// lines) in a message box when it is flushed; it keeps every text too. With
// qvl_dialog_counter a test sees whether a report would have stopped the
// show with a box.
#include <wx/log.h>

#include <algorithm>
#include <string>
#include <vector>

class qvl_boxing_log : public wxLogGui {
public:
    qvl_boxing_log() : previous_(wxLog::SetActiveTarget(this)) {}
    ~qvl_boxing_log() override { wxLog::SetActiveTarget(previous_); }
    qvl_boxing_log(const qvl_boxing_log&) = delete;
    qvl_boxing_log& operator=(const qvl_boxing_log&) = delete;

    bool has_line(const std::string& text) const
    {
        return std::find(lines_.begin(), lines_.end(), text) != lines_.end();
    }
    const std::vector<std::string>& lines() const { return lines_; }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& text, const wxLogRecordInfo& info) override
    {
        lines_.push_back(text.utf8_string());
        wxLogGui::DoLogRecord(level, text, info);
    }

private:
    wxLog* previous_;
    std::vector<std::string> lines_;
};
