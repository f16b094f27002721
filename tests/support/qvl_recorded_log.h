#pragma once
// A log target that keeps the text of every record; it is the active target
// while it lives and gives the place back to the previous one afterwards.
// The lines that name a long frame step, which the machine's speed and load
// decide, are kept apart from the others.
#include "core/qvl_step_watch.h"

#include <wx/log.h>

#include <string>
#include <vector>

class qvl_recorded_log : public wxLog {
public:
    qvl_recorded_log() : previous_(wxLog::SetActiveTarget(this)) {}
    ~qvl_recorded_log() override { wxLog::SetActiveTarget(previous_); }
    qvl_recorded_log(const qvl_recorded_log&) = delete;
    qvl_recorded_log& operator=(const qvl_recorded_log&) = delete;

    std::vector<wxString> lines;
    std::vector<wxString> long_steps;

    // The lines as UTF-8 texts.
    std::vector<std::string> texts() const { return utf8(lines); }
    std::vector<std::string> long_step_texts() const { return utf8(long_steps); }

    // How many lines begin with the text.
    size_t count_starting_with(const wxString& start) const
    {
        size_t count = 0;
        for (const wxString& line : lines)
            count += line.StartsWith(start) ? 1 : 0;
        return count;
    }

protected:
    void DoLogRecord(wxLogLevel, const wxString& text, const wxLogRecordInfo&) override
    {
        (text.StartsWith(qvl_step_watch::told_start) ? long_steps : lines).push_back(text);
    }

private:
    static std::vector<std::string> utf8(const std::vector<wxString>& texts)
    {
        std::vector<std::string> result;
        for (const wxString& text : texts)
            result.push_back(text.utf8_string());
        return result;
    }

    wxLog* previous_;
};
