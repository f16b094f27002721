#include "app/qvl_log_repeats.h"

#include <wx/intl.h>
#include <wx/time.h>

bool qvl_log_repeats::admit(const qvl_log_line& line, std::vector<qvl_log_line>& summaries)
{
    const wxString kind = kind_of(line);
    const int64_t now = stamp_ms(line.info);
    const auto found = kinds_.find(kind);
    if (found != kinds_.end()) {
        kind_count& count = found->second;
        if (now - count.since_ms < interval_ms) {
            ++count.repeats;
            count.last = line;
            return false;
        }
        if (count.repeats > 0)
            summaries.push_back(summary(count));
        kinds_.erase(found);
    }
    if (kinds_.size() < most_kinds)
        kinds_.emplace(kind, kind_count{now, 0, line});
    return true;
}

std::vector<qvl_log_line> qvl_log_repeats::due(int64_t now_ms)
{
    std::vector<qvl_log_line> summaries;
    for (auto kind = kinds_.begin(); kind != kinds_.end();) {
        if (now_ms - kind->second.since_ms < interval_ms) {
            ++kind;
            continue;
        }
        if (kind->second.repeats > 0)
            summaries.push_back(summary(kind->second));
        kind = kinds_.erase(kind);
    }
    return summaries;
}

// The level and the text: only lines that say exactly the same are counted
// as one kind (a count of lines that differ would hide what each said).
wxString qvl_log_repeats::kind_of(const qvl_log_line& line)
{
    return wxString::Format("%lu:", static_cast<unsigned long>(line.level)) + line.text;
}

// Records of remote machines carry no time: they count as made now.
int64_t qvl_log_repeats::stamp_ms(const wxLogRecordInfo& info)
{
    return info.timestampMS != 0 ? static_cast<int64_t>(info.timestampMS) : wxGetUTCTimeMillis().GetValue();
}

qvl_log_line qvl_log_repeats::summary(const kind_count& count)
{
    qvl_log_line line = count.last;
    line.text = wxString::Format(_("%s ... repeated %i times"), count.last.text, count.repeats);
    return line;
}
