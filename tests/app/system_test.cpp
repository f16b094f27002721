/*
 * Checks the start-up and timing helpers: pure functions that compare frame, refresh and media
 * periods, and functions that log warnings, log system preferences or show the splash window. The
 * pure ones run through tables of cases whose inputs are printed when one fails. The others first
 * need the test GUI, and those that depend on settings or on a picture also get a temporary
 * resources folder. Each recorded log collects lines until its test ends, so later checks count
 * earlier lines too unless the test clears them.
 */
#include "core/qvl_settings.h"
#include "core/qvl_system.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_files.h"
#include "tests/support/qvl_test_gui.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/log.h>
#include <wx/splash.h>

#include <vector>

namespace {


void set_performance(const wxString& key, int value)
{
    qvl_use<qvl_settings> settings;
    settings->set_int("/performance/", key, value);
}

} // namespace

TEST(system, refresh_rate_must_be_a_multiple_of_the_framerate)
{
    struct refresh_case {
        int refresh, framerate;
        bool fits;
    };
    // 75 Hz shows each frame of 25 fps exactly 3 times, while 144 / 25 = 5.76 would hold some
    // frames longer than others.
    const refresh_case cases[] = {
        {60, 25, false}, {50, 25, true}, {75, 25, true}, {0, 25, true}, // 0 Hz: unknown
        {60, 30, true},  {144, 25, false}, {60, 0, true},               // framerate 0 counts as 1
    };
    for (const refresh_case& c : cases)
        EXPECT_EQ(refresh_rate_fits(c.refresh, c.framerate), c.fits) << c.refresh << " " << c.framerate;
}

TEST(system, engine_period_must_be_a_multiple_of_the_media_period)
{
    struct period_case {
        double engine, media;
        bool fits;
    };
    // The order of the arguments matters: an engine period of 40 ms holds two media frames of 20
    // ms, but 40 is no multiple of 80. A media period of 0 fits, so it must not end in a division
    // by zero.
    const period_case cases[] = {
        {40, 40, true}, {40, 33.3667, false}, {40, 20, true}, {40, 80, false}, {40, 0, true},
    };
    for (const period_case& c : cases)
        EXPECT_EQ(media_period_fits(c.engine, c.media), c.fits) << c.engine << " " << c.media;
}

TEST(system, vsync_only_while_the_mouse_is_still_and_frames_are_on_time)
{
    EXPECT_FALSE(vsync_allowed(false, 10000));
    // The limit is inclusive: 499 is refused and 500 allowed.
    EXPECT_FALSE(vsync_allowed(true, 499));
    EXPECT_TRUE(vsync_allowed(true, 500));
    struct interval_case {
        double frame;
        int framerate;
        int interval;
    };
    // A frame may run late by less than one whole millisecond: at 25 fps the period is 40 ms, so
    // 40.9 still waits for vsync and 41 does not. At 30 fps the limit is 34, not 34.33, as if the
    // period were cut to 33 ms.
    const interval_case cases[] = {
        {40, 25, 1}, {40.9, 25, 1}, {41, 25, 0}, {12, 25, 1},
        {33.9, 30, 1}, {34, 30, 0}, {999, 0, 1}, {1001, -5, 0}, // 0 and below count as 1 fps
    };
    for (const interval_case& c : cases)
        EXPECT_EQ(vsync_interval(c.frame, c.framerate), c.interval) << c.frame << " " << c.framerate;
}

TEST(system, media_framerate_warnings_reach_the_log)
{
    qvl_test_gui();
    qvl_temp_resources resources;
    set_performance("framerate", 25);
    qvl_recorded_log log;
    // At 25 fps the engine period is 1000 / 25 = 40 ms, so media of 40 and 20 ms stay silent.
    warn_media_framerate("/shows/clips/intro.mov", 40);
    warn_media_framerate("/shows/clips/intro.mov", 20);
    EXPECT_TRUE(log.lines.empty());
    warn_media_framerate("/shows/clips/intro.mov", 33.3667);
    // Stops the test here when nothing was logged, since the next check reads the first line.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Quality Warning: Media Frame Rate of intro.mov ( 33.3667 ms per "
                            "frame ) is not a multiple of the video engine framerate ( 40 ms per "
                            "frame )");
    set_performance("warn_media_framerate_mismatch", 0);
    warn_media_framerate("/shows/clips/intro.mov", 33.3667);
    // Still the one line from before the warning was switched off.
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST(system, display_refresh_warnings_name_each_mismatching_display)
{
    qvl_test_gui();
    qvl_temp_resources resources;
    set_performance("framerate", 25);
    const std::vector<qvl_display_rate> displays = {
        {"DP-1", 60}, {"HDMI-1", 50}, {"HDMI-2", 75}, {"VGA-1", 0}, {"DP-2", 24}};
    qvl_recorded_log log;
    warn_display_refresh(displays);
    // Comparing the whole list also fixes the order and shows that 50, 75 and the unknown 0 Hz add
    // no line.
    EXPECT_EQ(log.lines, std::vector<wxString>({"Quality Warning: Display Refresh Rate DP-1 (60Hz) is not a "
                                                "multiple of the video engine framerate (25Hz)",
                                                "Quality Warning: Display Refresh Rate DP-2 (24Hz) is not a "
                                                "multiple of the video engine framerate (25Hz)"}));
    set_performance("warn_monitor_framerate_mismatch", 0);
    log.lines.clear();
    warn_display_refresh(displays);
    EXPECT_TRUE(log.lines.empty());
}

TEST(system, system_preferences_are_only_logged)
{
    qvl_test_gui();
    qvl_recorded_log log;
    set_screensaver_idle(true);
    set_screensaver_idle(false);
    set_keyboard_ui_mode(true);
    ASSERT_EQ(log.lines.size(), 3u);
    // The space before the number is part of the check: without it, a line ending in 600 would
    // also pass for 0.
    EXPECT_TRUE(log.lines[0].Contains("screen saver") && log.lines[0].EndsWith(" 600"));
    EXPECT_TRUE(log.lines[1].Contains("screen saver") && log.lines[1].EndsWith(" 0"));
    EXPECT_TRUE(log.lines[2].Contains("keyboard") && log.lines[2].EndsWith(" 2"));
}

TEST(system, splash_shows_only_when_asked_and_the_picture_loads)
{
    qvl_test_gui();
    qvl_temp_resources resources;
    qvl_recorded_log log;
    {
        qvl_use<qvl_settings> settings;
        settings->set_bool("/windows/misc/", "showsplash", true);
    }
    EXPECT_EQ(show_splash(), nullptr); // no picture yet: no splash and no message
    EXPECT_TRUE(log.lines.empty());

    resources.write("splash.bmp", shipped_resource("splash.bmp"));
    // The weak reference turns null when the window is deleted, so it can be tested safely
    // afterwards.
    const wxWeakRef<wxSplashScreen> splash = show_splash();
    ASSERT_TRUE(splash);
    EXPECT_TRUE(splash->IsShown());
    EXPECT_TRUE(splash->HasFlag(wxSTAY_ON_TOP));
    EXPECT_EQ(splash->GetSplashStyle() & wxSPLASH_TIMEOUT, wxSPLASH_TIMEOUT);
    EXPECT_EQ(splash->GetTimeout(), 5000);
    EXPECT_EQ(splash->GetSplashWindow()->GetBitmap().GetSize(), wxSize(480, 270));
    // wxWidgets deletes a top-level window later, from the event loop, so events must run before
    // the next part.
    splash->Destroy();
    qvl_run_events(20);

    {
        qvl_use<qvl_settings> settings;
        settings->set_bool("/windows/misc/", "showsplash", false);
    }
    // The picture is still there, so only the setting can keep the splash away.
    EXPECT_EQ(show_splash(), nullptr);
}

// A key press that reaches the program while the splash is being drawn closes
// it, and the same run of events deletes it: start-up then has no splash to
// give the focus to, wait for or remove.
TEST(system, splash_closed_while_it_is_drawn_is_handed_over_as_gone)
{
    qvl_test_gui();
    qvl_temp_resources resources;
    resources.write("splash.bmp", shipped_resource("splash.bmp"));
    {
        qvl_use<qvl_settings> settings;
        settings->set_bool("/windows/misc/", "showsplash", true);
    }
    // Queued before the splash exists, so the key is already waiting when events are first
    // handled; the queue owns the event.
    wxQueueEvent(wxTheApp, new wxKeyEvent(wxEVT_KEY_DOWN));
    const wxWeakRef<wxSplashScreen> splash = show_splash();
    EXPECT_FALSE(splash);
}
