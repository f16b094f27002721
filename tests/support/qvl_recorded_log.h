#pragma once
// A log target that keeps the text of every record; it is the active target
// while it lives and gives the place back to the previous one afterwards.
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

    // The lines as UTF-8 texts.
    std::vector<std::string> texts() const
    {
        std::vector<std::string> utf8;
        for (const wxString& line : lines)
            utf8.push_back(line.utf8_string());
        return utf8;
    }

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
        lines.push_back(text);
    }

private:
    wxLog* previous_;
};
