/*
 * Compares the local calendar fields of the moment processed last with those of the current one
 * and posts an event for each kind of change. process_pending picks the current moment, warped or
 * real, has post_calendar_events compare the two, and leaves dispatch to the base class. What must
 * last between frames sits in the shared timer clock: the last moment, the daily arming and
 * whether it was day. Whether a frame posted anything also decides when an events_triggered warp
 * ends.
 */
#include "io/qvl_iotimer.h"

#include "core/qvl_settings.h"
#include "core/qvl_shell.h"
#include "io/qvl_suntimes.h"
#include "io/qvl_timerclock.h"
#include "io/qvl_timewarp.h"
#include "io/qvl_wallclock.h"

#include <algorithm>

qvl_iotimer* the_timer_device = nullptr;

namespace {

// A text's position is its number in the event enum, so the two must change together.
const char* const event_texts[qvl_iotimer::event_count] = {
    "secondly", "minutely", "hourly",  "daily",  "weekly",     "monthly",
    "yearly",   "century",  "sunrise", "sunset", "warp start", "system start",
};

// The week of the year, weeks beginning on Monday (the first Monday begins
// week 1).
int week_of_year(const std::tm& fields)
{
    // tm_wday counts from Sunday; the shift makes Monday 0. With 1 January a Wednesday, that day
    // gives (0 + 7 - 2) / 7 = 0 and Monday the 6th gives (5 + 7 - 0) / 7 = 1.
    const int days_since_monday = (fields.tm_wday + 6) % 7;
    return (fields.tm_yday + 7 - days_since_monday) / 7;
}

int full_year(const std::tm& fields)
{
    return fields.tm_year + 1900;
}

} // namespace

qvl_iotimer::qvl_iotimer() : qvl_iobase("timermappings")
{
    qvl_timerclock& clock = timer_clock_state();
    clock.return_to_real_time();
    // Armed from the start, so after a start later than the trigger time the daily event is due in
    // the first frame processed.
    clock.daily_armed = true;
}

wxString qvl_iotimer::key_to_text(int key_a, int key_b) const
{
    if ((key_a == qvl_no_key && key_b == qvl_no_key) || key_b < 0 || key_b >= event_count)
        return "---";
    return event_texts[key_b];
}

void qvl_iotimer::text_to_key(const wxString& text, int& key_a, int& key_b) const
{
    key_a = key_b = qvl_no_key;
    const auto found = std::find(std::begin(event_texts), std::end(event_texts), text);
    if (found != std::end(event_texts)) {
        key_a = 0;
        key_b = static_cast<int>(found - std::begin(event_texts));
    }
}

wxArrayString qvl_iotimer::event_suggestions() const
{
    wxArrayString texts;
    for (const char* text : event_texts)
        texts.push_back(text);
    texts.Sort();
    return texts;
}

bool qvl_iotimer::post_timer_event(int number)
{
    // An event without an entry returns false, so it is not counted and cannot use up a warp step.
    if (!has_mapping(0, number))
        return false;
    post_event(0, number, {0, qvl_iovalue::mode_set}, source_timer);
    return true;
}

void qvl_iotimer::fire_system_start_event()
{
    if (the_timer_device)
        the_timer_device->post_timer_event(system_start);
}

bool qvl_iotimer::only_warps()
{
    const qvl_shell* shell = the_shell();
    return shell && shell->only_warps_checked();
}

void qvl_iotimer::process_pending()
{
    qvl_timerclock& clock = timer_clock_state();
    if (!clock.warp_running() && only_warps())
        return;
    const int64_t now = clock.warp_running() ? qvl_timewarp::warped_frame_time() : qvl_wallclock::now();
    const int posted = post_calendar_events(clock.timer_clock, now);
    clock.timer_clock = now;
    // The decrement comes last in the condition, so a frame takes one step however many events it
    // posted, and none if it posted none. timer_clock is stored beforehand, which leaves
    // return_to_real_time the last word on it.
    if (clock.warp_running() && clock.warp_step_type == qvl_timewarp::events_triggered && posted > 0 &&
        --clock.warp_steps_left == 0)
        clock.return_to_real_time();
    qvl_iobase::process_pending();
}

int qvl_iotimer::post_calendar_events(int64_t last, int64_t now)
{
    qvl_timerclock& clock = timer_clock_state();
    const std::tm before = qvl_wallclock::local_fields(last);
    const std::tm after = qvl_wallclock::local_fields(now);
    int posted = 0;
    // However long the gap, a field gives at most one event: 10:00:58 to 10:01:03 posts one
    // secondly and one minutely.
    const auto post_when = [&](bool differs, int number) {
        if (differs && post_timer_event(number))
            ++posted;
    };
    post_when(before.tm_sec != after.tm_sec, secondly);
    post_when(before.tm_min != after.tm_min, minutely);
    post_when(before.tm_hour != after.tm_hour, hourly);
    // Rearming precedes the test, so a trigger time of 0:00 is met in the very frame that changes
    // the day.
    if (before.tm_mday != after.tm_mday)
        clock.daily_armed = true;
    if (clock.daily_armed && daily_time_reached(after)) {
        post_when(true, daily);
        clock.daily_armed = false;
    }
    post_when(week_of_year(before) != week_of_year(after), weekly);
    post_when(before.tm_mon != after.tm_mon, monthly);
    post_when(before.tm_year != after.tm_year, yearly);
    // Integer division turns the century at 1999 / 100 = 19 to 2000 / 100 = 20.
    post_when(full_year(before) / 100 != full_year(after) / 100, century);
    const bool day = is_daytime(now);
    if (day != clock.daytime_state) {
        post_when(true, day ? sunrise : sunset);
        clock.daytime_state = day;
    }
    return posted;
}

// The trigger time "hours:minutes" (/windows/misc/ timer_daily_triggertime)
// is reached once the time of day is at or after it; a text that does not
// read so is never reached.
bool qvl_iotimer::daily_time_reached(const std::tm& now)
{
    qvl_use<qvl_settings> settings;
    const wxString trigger = settings->get_string("/windows/misc/", "timer_daily_triggertime", "12:00");
    long hour = 0;
    long minute = 0;
    // Without a colon AfterFirst is empty and the conversion fails. "7:30" becomes minute 450 of
    // the day, reached from 7:30 until midnight.
    if (!trigger.BeforeFirst(':').ToLong(&hour) || !trigger.AfterFirst(':').ToLong(&minute))
        return false;
    return now.tm_hour * 60L + now.tm_min >= hour * 60 + minute;
}
