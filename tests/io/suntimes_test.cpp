/*
 * Checks the sun times at two levels. Most tests write a place to the settings, set a time zone
 * and ask is_daytime about moments built by qvl_local_ms, so a whole path from setting to answer
 * is run. The others call sun_rise_set and sun_ra_dec directly, to pin the return codes and the
 * day count underneath. The place has to be stored and the zone set before the question, since the
 * expected hours are local ones.
 */
#include "io/qvl_suntimes.h"
#include "tests/io/qvl_io_test.h"
#include "tests/support/qvl_recorded_log.h"

#include <string>

namespace {

class suntimes_test : public qvl_io_test {
protected:
    // Latitude and longitude are passed as text so that a test can also store words and numbers
    // out of range. The widening is in minutes and moves both ends of the day: 30 turns 04:43 to
    // 21:32 into 04:13 to 22:02, and -30 shortens the day likewise.
    void place(const char* latitude, const char* longitude, int widening = 0)
    {
        settings_->set_string("/windows/misc/", "latitude", latitude);
        settings_->set_string("/windows/misc/", "longitude", longitude);
        settings_->set_int("/windows/misc/", "suntimes_trigger_offset", widening);
    }
};

} // namespace

TEST_F(suntimes_test, the_day_runs_from_sunrise_to_sunset_in_the_local_minutes_of_the_date)
{
    // The last row stores a latitude that is no number and expects the same minutes as the first
    // row, because the default 52.5 takes its place.
    const struct {
        const char* zone;
        const char* latitude;
        const char* longitude;
        int widening;
        int year, month, day;
        int first_hour, first_minute; // the first minute of the day
        int last_hour, last_minute;   // the last one
    } cases[] = {
        {"Europe/Berlin", "52.5", "13.5", 0, 2030, 6, 21, 4, 43, 21, 32},
        {"Europe/Berlin", "52.5", "13.5", 0, 2030, 1, 15, 8, 10, 16, 21},
        {"Europe/Berlin", "52.5", "13.5", 30, 2030, 6, 21, 4, 13, 22, 2},
        {"Europe/Berlin", "52.5", "13.5", -30, 2030, 6, 21, 5, 13, 21, 2},
        {"Asia/Kolkata", "28.6", "77.2", 0, 2030, 6, 21, 5, 24, 19, 22},
        {"Europe/Berlin", "a word", "13.5", 0, 2030, 6, 21, 4, 43, 21, 32},
    };
    for (const auto& c : cases) {
        qvl_time_zone zone(c.zone);
        place(c.latitude, c.longitude, c.widening);
        const std::string label = std::string(c.zone) + " " + c.latitude + " " + std::to_string(c.month) + "/" +
                                  std::to_string(c.day) + " widened " + std::to_string(c.widening);
        const int64_t first = qvl_local_ms(c.year, c.month, c.day, c.first_hour, c.first_minute);
        // The last minute counts as day up to its 59th second, so one second later, at 21:33:00 in
        // the first row, it must be night.
        const int64_t last = qvl_local_ms(c.year, c.month, c.day, c.last_hour, c.last_minute, 59);
        EXPECT_FALSE(is_daytime(first - 1000)) << label;
        EXPECT_TRUE(is_daytime(first)) << label;
        EXPECT_TRUE(is_daytime(qvl_local_ms(c.year, c.month, c.day, 12))) << label;
        EXPECT_TRUE(is_daytime(last)) << label;
        EXPECT_FALSE(is_daytime(last + 1000)) << label;
    }
}

// A place that does not read (no number, or beyond the earth) is the
// default place, Berlin, and the log names the setting, the file and what it
// holds once; the file then holds the default.
TEST_F(suntimes_test, a_place_that_does_not_read_is_the_default_with_one_line_in_the_log)
{
    const struct {
        const char* latitude;
        const char* longitude;
        const char* key;
        const char* line;
    } cases[] = {
        {"a word", "13.5", "latitude", "holds \"a word\", not a number from -90 to 90; its default 52.5 is used."},
        {"999", "13.5", "latitude", "holds \"999\", not a number from -90 to 90; its default 52.5 is used."},
        {"-90.5", "13.5", "latitude", "holds \"-90.5\", not a number from -90 to 90; its default 52.5 is used."},
        {"52.5", "180.5", "longitude", "holds \"180.5\", not a number from -180 to 180; its default 13.5 is used."},
        {"52.5", "", "longitude", "holds \"\", not a number from -180 to 180; its default 13.5 is used."},
    };
    qvl_time_zone zone("Europe/Berlin");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        place(c.latitude, c.longitude);
        qvl_recorded_log log;
        // The place is asked for in two frames, on either side of 04:43, so that a line logged for
        // each question would be counted twice below.
        for (int frame = 0; frame < 2; ++frame) {
            EXPECT_FALSE(is_daytime(qvl_local_ms(2030, 6, 21, 4, 42, 59)));
            EXPECT_TRUE(is_daytime(qvl_local_ms(2030, 6, 21, 4, 43)));
        }
        const wxString named = wxString::Format("Settings: %s under /windows/misc/ in %s %s", c.key,
                                                settings_->file_name(), c.line);
        EXPECT_EQ(log.count_starting_with(named), 1u) << ::testing::PrintToString(log.texts());
        EXPECT_EQ(log.lines.size(), 1u) << ::testing::PrintToString(log.texts());
    }
    // The last case stored a longitude that was refused, so reading 13.5 back shows that the
    // default was written over it.
    EXPECT_EQ(settings_->get_string("/windows/misc/", "longitude", ""), "13.5");
}

TEST_F(suntimes_test, far_north_the_sun_stays_up_or_down_all_day)
{
    qvl_time_zone zone("Europe/Oslo");
    place("80", "15");
    for (int hour = 0; hour < 24; ++hour) {
        EXPECT_TRUE(is_daytime(qvl_local_ms(2030, 6, 21, hour, 30))) << hour;
        EXPECT_FALSE(is_daytime(qvl_local_ms(2030, 12, 21, hour, 30))) << hour;
    }
    double rise = 0;
    double set = 0;
    // Here longitude 15 comes before latitude 80, the reverse of place(). The result is 1 when the
    // sun stays up all day, -1 when it stays down, and 0 when it rises and sets.
    EXPECT_EQ(sun_rise_set(2030, 6, 21, 15, 80, -35.0 / 60, true, rise, set), 1);
    EXPECT_EQ(sun_rise_set(2030, 12, 21, 15, 80, -35.0 / 60, true, rise, set), -1);
}

TEST_F(suntimes_test, the_day_count_starts_at_the_turn_of_the_millennium)
{
    // On 1 January 2000 at Greenwich the sun is due south a few minutes after
    // noon, and its declination is about 23 degrees south.
    double rise = 0;
    double set = 0;
    ASSERT_EQ(sun_rise_set(2000, 1, 1, 0, 51.5, -35.0 / 60, true, rise, set), 0);
    // Halfway between rise and set is the sun's noon in hours: 12.05 is 12:03, and the tolerance
    // of 0.02 is 72 seconds.
    EXPECT_NEAR((rise + set) / 2, 12.05, 0.02);
    double right_ascension = 0;
    double declination = 0;
    double distance = 0;
    // Day 1.5 stands for noon of 1 January 2000, so day 0 begins one day before that date. The
    // distance is in astronomical units and is near its yearly minimum in early January.
    sun_ra_dec(1.5, right_ascension, declination, distance);
    EXPECT_NEAR(declination, -23.0, 0.1);
    EXPECT_NEAR(distance, 0.983, 0.001);
}
