/*
 * Steps the timer device through chosen moments and compares the events each step dispatches. A
 * test first calls start_at, which gives the time to compare with, and then frame_at for each
 * later moment. Because a frame is judged against the one before it, the order of the calls is
 * part of each case. The tests cover calendar fields, the daily trigger, the sun, the mapping
 * entries that let an event be posted, and the texts of the events.
 */
#include "core/qvl_globals.h"
#include "io/qvl_iotimer.h"
#include "io/qvl_wallclock.h"
#include "tests/io/qvl_io_test.h"

#include <algorithm>
#include <memory>

namespace {

class timer_test : public qvl_timer_test {
protected:
    // The events dispatched in a frame at the time.
    std::vector<int> frame_at(int64_t time)
    {
        // The clock moves before the dispatch, so the events returned belong to the step from the
        // previous time to this one.
        now_ = time;
        return dispatched_events();
    }
};

} // namespace

TEST_F(timer_test, the_turn_of_a_year_posts_every_field_that_changes_in_one_frame)
{
    // The start is 40 ms before the new year. 1 January 2030 is a Tuesday, so the weekly event
    // here does not depend on a Monday or Sunday. No daily event comes, as midnight has not
    // reached the trigger time.
    start_at(qvl_local_ms(2029, 12, 31, 23, 59, 59, 960));
    EXPECT_EQ(frame_at(qvl_local_ms(2030, 1, 1, 0, 0, 0, 0)),
              (std::vector<int>{qvl_iotimer::secondly, qvl_iotimer::minutely, qvl_iotimer::hourly,
                                qvl_iotimer::weekly, qvl_iotimer::monthly, qvl_iotimer::yearly}));
    EXPECT_EQ(frame_at(qvl_local_ms(2030, 1, 1, 0, 0, 0, 40)), std::vector<int>{});
    EXPECT_EQ(frame_at(qvl_local_ms(2030, 1, 1, 0, 1, 0, 40)), (std::vector<int>{qvl_iotimer::minutely}))
        << "a jump of a whole minute keeps the seconds";
    // Only the last two events are compared; the smaller fields that also differ after the jump
    // come before them.
    const std::vector<int> far_ahead = frame_at(qvl_local_ms(2100, 1, 1));
    EXPECT_EQ(std::vector<int>(far_ahead.end() - 2, far_ahead.end()),
              (std::vector<int>{qvl_iotimer::yearly, qvl_iotimer::century}));
}

TEST_F(timer_test, the_daily_event_comes_once_a_day_when_the_time_of_day_reaches_the_trigger)
{
    // A start after the trigger still owes that day's event: from 13:09 with trigger 12:30, the
    // frame at 13:10 posts it, 13:30 does not, and the next comes on day 2 at 12:30. The texts
    // "noon" and "12" give no trigger, so no daily event comes at all.
    const struct {
        const char* trigger;
        int start_hour, start_minute;
        struct {
            int day, hour, minute;
            bool daily;
        } frames[4];
    } cases[] = {
        {"12:30", 13, 9, {{1, 13, 10, true}, {1, 13, 30, false}, {2, 12, 29, false}, {2, 12, 30, true}}},
        {"12:30", 11, 0, {{1, 12, 20, false}, {1, 12, 30, true}, {1, 13, 20, false}, {2, 11, 20, false}}},
        {"00:00", 23, 58, {{1, 23, 59, true}, {2, 0, 0, true}, {2, 0, 1, false}, {3, 0, 0, true}}},
        {"noon", 11, 0, {{1, 12, 0, false}, {1, 13, 0, false}, {2, 12, 0, false}, {2, 23, 59, false}}},
        {"12", 11, 0, {{1, 12, 0, false}, {1, 13, 0, false}, {2, 12, 0, false}, {2, 23, 59, false}}},
    };
    for (const auto& c : cases) {
        settings_->set_string("/windows/misc/", "timer_daily_triggertime", c.trigger);
        start_at(qvl_local_ms(2030, 3, 1, c.start_hour, c.start_minute));
        for (const auto& f : c.frames) {
            const std::vector<int> events = frame_at(qvl_local_ms(2030, 3, f.day, f.hour, f.minute));
            // The jumps between frames post other events too, such as minutely and hourly, so only
            // the presence of the daily one is checked.
            const bool daily = std::find(events.begin(), events.end(), qvl_iotimer::daily) != events.end();
            EXPECT_EQ(daily, f.daily) << c.trigger << " at day " << f.day << " " << f.hour << ":" << f.minute;
        }
    }
}

TEST_F(timer_test, sunrise_and_sunset_come_when_the_sun_state_changes)
{
    // Seconds stay at 30 in all three moments, which keeps the secondly event out. The second step
    // runs from 04:43 to 21:33, past the daily trigger and one minute past the last minute of day.
    start_at(qvl_local_ms(2030, 6, 21, 4, 42, 30));
    EXPECT_EQ(frame_at(qvl_local_ms(2030, 6, 21, 4, 43, 30)),
              (std::vector<int>{qvl_iotimer::minutely, qvl_iotimer::sunrise}));
    EXPECT_EQ(frame_at(qvl_local_ms(2030, 6, 21, 21, 33, 30)),
              (std::vector<int>{qvl_iotimer::minutely, qvl_iotimer::hourly, qvl_iotimer::daily, qvl_iotimer::sunset}));
}

TEST_F(timer_test, an_event_without_an_entry_is_not_posted)
{
    start_at(qvl_local_ms(2030, 3, 1, 10));
    // The new mapping names only the minutely event, yet secondly and system start are still
    // posted below. The system start event is fired first but is listed after the events of the
    // frame.
    timer_->replace_mapping(qvl_lines({qvl_line(0, qvl_iotimer::minutely, "/qvl/nothing")}));
    qvl_iotimer::fire_system_start_event();
    EXPECT_EQ(frame_at(qvl_local_ms(2030, 3, 1, 10, 1, 1)),
              (std::vector<int>{qvl_iotimer::secondly, qvl_iotimer::minutely, qvl_iotimer::system_start}))
        << "entries stay once made";
    qvl_iotimer fresh;
    // With a listener attached, the refusal below comes from the missing entry. Once the mapping
    // names the event, the same call succeeds.
    fresh.add_listener(&listener_);
    EXPECT_FALSE(fresh.post_timer_event(qvl_iotimer::system_start));
    fresh.replace_mapping(qvl_lines({qvl_line(0, qvl_iotimer::system_start, "/qvl/nothing")}));
    EXPECT_TRUE(fresh.post_timer_event(qvl_iotimer::system_start));
}

TEST_F(timer_test, event_texts_and_keys)
{
    start_at(qvl_local_ms(2030, 3, 1, 10));
    EXPECT_EQ(timer_->device_name(), "Timer");
    EXPECT_EQ(timer_->key_to_text(5, 2), "hourly");
    EXPECT_EQ(timer_->key_to_text(0, 11), "system start");
    // The events run from 0 to 11, so 12 and -1 lie just outside. The first key does not matter
    // for the text, as the 5 above shows.
    for (const auto& key : {std::pair<int, int>{0, 12}, {0, -1}, {qvl_no_key, qvl_no_key}})
        EXPECT_EQ(timer_->key_to_text(key.first, key.second), "---");
    const struct {
        const char* text;
        int key_a, key_b;
    } texts[] = {{"warp start", 0, 10}, {"secondly", 0, 0}, {"Hourly", qvl_no_key, qvl_no_key},
                 {"hourly ", qvl_no_key, qvl_no_key}, {"", qvl_no_key, qvl_no_key}};
    for (const auto& t : texts) {
        // Both keys start at 7, which no case expects, so a key left unwritten would show. Texts
        // must match exactly: a capital letter or a trailing blank gives qvl_no_key for both.
        int a = 7;
        int b = 7;
        timer_->text_to_key(t.text, a, b);
        EXPECT_EQ(std::make_pair(a, b), std::make_pair(t.key_a, t.key_b)) << t.text;
    }
    const wxArrayString suggestions = timer_->event_suggestions();
    EXPECT_EQ(std::vector<wxString>(suggestions.begin(), suggestions.end()),
              (std::vector<wxString>{"century", "daily", "hourly", "minutely", "monthly", "secondly", "sunrise",
                                     "sunset", "system start", "warp start", "weekly", "yearly"}));
}
