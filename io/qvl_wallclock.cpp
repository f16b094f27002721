/*
 * Reads the time from the system clock, or from a replacement kept in a function-local static, and
 * derives offsets, minutes, midnights and texts from one breakdown into local calendar fields.
 */
#include "io/qvl_wallclock.h"

#include <chrono>
#include <utility>

namespace {

std::function<int64_t()>& clock_in_use()
{
    static std::function<int64_t()> clock;
    return clock;
}

// Whole seconds, rounded down also before the epoch.
time_t seconds_of(int64_t milliseconds)
{
    const int64_t seconds = milliseconds / 1000;
    // Division truncates towards zero, so a negative remainder needs one second less: -1 ms gives
    // 0 and remainder -1, hence second -1, while -1000 ms is exactly -1.
    return static_cast<time_t>(milliseconds % 1000 < 0 ? seconds - 1 : seconds);
}

} // namespace

int64_t qvl_wallclock::now()
{
    if (clock_in_use())
        return clock_in_use()();
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void qvl_wallclock::set_clock(std::function<int64_t()> clock)
{
    clock_in_use() = std::move(clock);
}

std::tm qvl_wallclock::local_fields(int64_t milliseconds)
{
    const time_t seconds = seconds_of(milliseconds);
    std::tm fields{};
    localtime_r(&seconds, &fields);
    return fields;
}

long qvl_wallclock::utc_offset(int64_t milliseconds)
{
    return local_fields(milliseconds).tm_gmtoff;
}

int qvl_wallclock::minute_of_day(int64_t milliseconds)
{
    const std::tm fields = local_fields(milliseconds);
    // Ranges from 0 to 1439: 13:05:59 gives 785.
    return fields.tm_hour * 60 + fields.tm_min;
}

int64_t qvl_wallclock::local_midnight(int64_t milliseconds)
{
    std::tm fields = local_fields(milliseconds);
    fields.tm_hour = 0;
    fields.tm_min = 0;
    fields.tm_sec = 0;
    // Lets mktime work out whether daylight saving holds at midnight; the flag copied from the
    // given time can differ on a changeover day.
    fields.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&fields)) * 1000;
}

wxString qvl_wallclock::format(int64_t milliseconds, const char* format)
{
    const std::tm fields = local_fields(milliseconds);
    char text[64] = "";
    strftime(text, sizeof text, format, &fields);
    return wxString::FromUTF8(text);
}
