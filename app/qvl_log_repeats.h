#pragma once
// Repeated log lines summarised. Of the lines of one kind (the same level
// and exactly the same text) within ten seconds only the first
// is shown; the others are counted, and once the ten seconds are over one
// line tells how often the kind came again ("... repeated 240 times"). Not
// locked: the log window uses it under its own mutex.
#include <wx/log.h>
#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

// One log record.
struct qvl_log_line {
    wxLogLevel level;
    wxString text;
    wxLogRecordInfo info; // timestamp and origin of the record
};

class qvl_log_repeats {
public:
    static constexpr int64_t interval_ms = 10000;
    // Kinds counted at once; lines of further kinds are shown as they come.
    static constexpr size_t most_kinds = 64;

    // Whether the line is to be shown. A line that ends a counted interval
    // of its kind first has that interval's summary added to summaries.
    bool admit(const qvl_log_line& line, std::vector<qvl_log_line>& summaries);
    // The summaries of the intervals over at the time (milliseconds since
    // the epoch); their kinds are forgotten.
    std::vector<qvl_log_line> due(int64_t now_ms);

private:
    struct kind_count {
        int64_t since_ms;
        int repeats;
        qvl_log_line last;
    };

    static wxString kind_of(const qvl_log_line& line);
    static int64_t stamp_ms(const wxLogRecordInfo& info);
    static qvl_log_line summary(const kind_count& count);

    std::map<wxString, kind_count> kinds_;
};
