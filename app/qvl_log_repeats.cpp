#include "app/qvl_log_repeats.h"

#include <wx/intl.h>
#include <wx/time.h>

namespace {

// Numbers of a text stand as this in its kind.
const wxUniChar any_number = '#';

bool is_digit(wxUniChar c)
{
    return c >= '0' && c <= '9';
}

} // namespace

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

// The level and the text with every number (a minus sign and digits) as one mark.
wxString qvl_log_repeats::kind_of(const qvl_log_line& line)
{
    wxString kind = wxString::Format("%lu:", static_cast<unsigned long>(line.level));
    const wxString& text = line.text;
    for (size_t i = 0; i < text.length(); ++i) {
        const bool sign = text[i] == '-' && i + 1 < text.length() && is_digit(text[i + 1]);
        if (!sign && !is_digit(text[i])) {
            kind += text[i];
            continue;
        }
        kind += any_number;
        while (i + 1 < text.length() && is_digit(text[i + 1]))
            ++i;
    }
    return kind;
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
