/*
 * Runs time warps from start to end on a clock that moves only when a test asks for a frame. The
 * settings are the link between the parts: set_up_warp or the set-up dialog writes them, and
 * qvl_timewarp::start reads them. After that each frame moves the global clock by 40 ms, and the
 * tests compare the warped time, its texts and the timer events dispatched. A warp may end by
 * simulated seconds, real seconds or frames with events, and the clock then returns to the real
 * time.
 */
#include "core/qvl_globals.h"
#include "io/qvl_dialog_timewarp.h"
#include "io/qvl_iotimer.h"
#include "io/qvl_timewarp.h"
#include "io/qvl_wallclock.h"
#include "tests/io/qvl_io_test.h"
#include "tests/support/qvl_dialog_legibility.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_test_gui.h"

#include <wx/combobox.h>
#include <wx/radiobox.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// The settings group that the dialog saves to and start() reads from; a different path here would
// leave the warps on other values.
const wxString warp_path = "/io/dialog_timewarp/";

// The real clock stands at a night of 2025 and the global clock moves by
// frames of 40 ms.
class timewarp_test : public qvl_timer_test {
protected:
    void SetUp() override
    {
        qvl_timer_test::SetUp();
        global_clock = 100000;
        // The real time stays at 02:00:00 throughout, as frame() moves only the global clock.
        // Whatever moves warped_now therefore comes from the warp.
        start_at(qvl_local_ms(2025, 3, 3, 2, 0, 0));
    }

    // A date of 0 means a warp that starts now. Otherwise date gives only the day, and time_of_day
    // the hour: 2030-01-01 15:00 with "23:59:50" starts shortly before midnight.
    void set_up_warp(const wxString& speed, const wxString& count, int step_type, int64_t date = 0,
                     const wxString& time_of_day = "00:00:00")
    {
        settings_->set_int(warp_path, "starttimetype", date != 0 ? qvl_timewarp::start_at_date : qvl_timewarp::start_now);
        // The date is in milliseconds but is stored as whole seconds, written as text from a
        // 64-bit number so that days after 2038 fit.
        settings_->set_string(warp_path, "startdate", wxString::Format("%lld", (long long)(date / 1000)));
        settings_->set_string(warp_path, "starttime", time_of_day);
        settings_->set_string(warp_path, "warpspeed", speed);
        settings_->set_string(warp_path, "stepcount", count);
        settings_->set_int(warp_path, "steptype", step_type);
    }

    // The timer events dispatched in the next frame.
    std::vector<int> frame()
    {
        // Both global clocks move before the dispatch, so the events already belong to the new
        // frame.
        global_clock += 40;
        global_clock_real = static_cast<double>(global_clock);
        return dispatched_events();
    }
};

// Fills the set-up dialog as the user does and presses OK, or checks what it
// shows and cancels.
class expect_timewarp_dialog : public wxExpectModalBase<qvl_dialog_timewarp> {
public:
    // The function's result becomes the result of the dialog, so it returns wxID_OK to keep the
    // input or wxID_CANCEL to drop it.
    explicit expect_timewarp_dialog(std::function<int(qvl_dialog_timewarp&)> act) : act_(std::move(act)) {}

protected:
    int OnInvoked(qvl_dialog_timewarp* dialog) const override { return act_(*dialog); }

private:
    std::function<int(qvl_dialog_timewarp&)> act_;
};

} // namespace

TEST_F(timewarp_test, a_warp_from_a_date_runs_ten_times_faster_and_ends_after_its_simulated_seconds)
{
    // At ten times the speed a frame is 400 ms. The warp begins one second before the set time, at
    // 23:59:49, so after 1120 ms it has run 11.2 seconds and stands at 00:00:00.200.
    set_up_warp("10.0", "20", qvl_timewarp::seconds_simulated, qvl_local_ms(2030, 1, 1, 15, 0, 0),
                "23:59:50");
    const int64_t start = global_clock;
    qvl_timewarp::start();
    ASSERT_TRUE(time_warp_active());
    EXPECT_EQ(frame(), (std::vector<int>{qvl_iotimer::daily, qvl_iotimer::warp_start}))
        << "the start arms the daily trigger, whose 12:00 the warped clock has passed";
    EXPECT_EQ(warped_date_text(), "2030-01-01");
    EXPECT_EQ(warped_time_text(), "23:59:49");
    while (global_clock < start + 1080)
        frame();
    EXPECT_EQ(warped_time_text(), "23:59:59");
    // Midnight brings no daily event, since that one follows its trigger time and not the change
    // of date.
    EXPECT_EQ(frame(), (std::vector<int>{qvl_iotimer::secondly, qvl_iotimer::minutely, qvl_iotimer::hourly}));
    EXPECT_EQ(global_clock, start + 1120);
    EXPECT_EQ(warped_date_text(), "2030-01-02");
    EXPECT_EQ(warped_time_text(), "00:00:00");
    EXPECT_EQ(warped_now(), qvl_local_ms(2030, 1, 2, 0, 0, 0, 200));
    // At 2000 ms exactly 20 simulated seconds have run and the warp is still active; it takes the
    // next frame, at 20.4 seconds, to end it.
    while (global_clock < start + 2000) {
        frame();
        ASSERT_TRUE(time_warp_active()) << global_clock - start;
    }
    frame();
    EXPECT_FALSE(time_warp_active()) << "ends at 2040 ms";
    EXPECT_EQ(warped_now(), qvl_local_ms(2030, 1, 2, 0, 0, 9, 400)) << "the last frame is still warped";
    EXPECT_FALSE(frame().empty()) << "the return to the real time posts the fields that differ";
    EXPECT_EQ(warped_now(), qvl_local_ms(2025, 3, 3, 2, 0, 0));
}

TEST_F(timewarp_test, a_warp_counting_frames_with_events_ends_back_at_the_real_time_without_an_event)
{
    // The number at the front of the speed text counts and the words after it are let through. One
    // frame is 144 simulated seconds, so the minute changes in each and three frames are enough.
    set_up_warp("3600.0 (1sec ~ 1hr)", "3", qvl_timewarp::events_triggered);
    qvl_timewarp::start();
    int frames_with_events = 0;
    // The bound of 100 frames keeps a warp that never ends from hanging the test.
    for (int i = 0; i < 100 && time_warp_active(); ++i)
        frames_with_events += frame().empty() ? 0 : 1;
    EXPECT_EQ(frames_with_events, 3);
    EXPECT_FALSE(time_warp_active());
    EXPECT_EQ(warped_now(), qvl_local_ms(2025, 3, 3, 2, 0, 0));
    EXPECT_EQ(warped_time_text(), "");
    // Unlike the warp of simulated seconds above, this one has put the clock back already, so the
    // next frame finds no field changed.
    EXPECT_EQ(frame(), std::vector<int>{});
}

TEST_F(timewarp_test, a_warp_of_real_seconds_ends_when_the_global_clock_has_run_them)
{
    set_up_warp("60.0 (1sec ~ 1min)", "1", qvl_timewarp::seconds_real);
    const int64_t start = global_clock;
    qvl_timewarp::start();
    while (time_warp_active() && global_clock < start + 5000)
        frame();
    // 1000 ms is not yet past the one second asked for, so the warp ends a frame later. At 60
    // times the speed, 1040 ms are 62.4 simulated seconds, which gives 02:01:02.400.
    EXPECT_EQ(global_clock, start + 1040);
    EXPECT_EQ(warped_now(), qvl_local_ms(2025, 3, 3, 2, 1, 2, 400));
}

TEST_F(timewarp_test, unreadable_speeds_and_counts_start_nothing_and_post_nothing)
{
    // A speed must be finite, so "inf" and "1e999" are refused like a word. A count must be a
    // whole text above zero: "10x" fails, although a speed may have words after its number.
    const struct {
        const char* speed;
        const char* count;
        const char* error;
    } cases[] = {
        {"inf", "10", "Error: Cannot read warp speed, try eg. 10.0"},
        {"1e999", "10", "Error: Cannot read warp speed, try eg. 10.0"},
        {"fast", "10", "Error: Cannot read warp speed, try eg. 10.0"},
        {"10.0", "0", "Error: Cannot read  step count, try eg. 10"},
        {"10.0", "-5", "Error: Cannot read  step count, try eg. 10"},
        {"10.0", "10x", "Error: Cannot read  step count, try eg. 10"},
    };
    for (const auto& c : cases) {
        // The start date lies years from the real time, so a warp started by mistake would show in
        // warped_now.
        set_up_warp(c.speed, c.count, qvl_timewarp::events_triggered, qvl_local_ms(2030, 1, 1), "12:00:00");
        // Several cases give the same error in a row, so each begins with the stored one cleared.
        settings_->set_string("/stability/", "lasterror", "");
        qvl_recorded_log log;
        qvl_timewarp::start();
        EXPECT_EQ(log.texts(), std::vector<std::string>{c.error}) << c.speed << " " << c.count;
        EXPECT_FALSE(time_warp_active()) << c.speed << " " << c.count;
        EXPECT_EQ(frame(), std::vector<int>{}) << c.speed << " " << c.count;
        EXPECT_EQ(warped_now(), qvl_local_ms(2025, 3, 3, 2, 0, 0)) << "the clock stays real";
    }
}

TEST_F(timewarp_test, run_time_warp_toggles_and_stop_is_harmless_without_a_warp)
{
    qvl_timewarp::stop();
    EXPECT_FALSE(time_warp_active());
    set_up_warp("10.0", "10", qvl_timewarp::events_triggered, qvl_local_ms(2030, 1, 1), "12:00:00");
    qvl_timewarp::start();
    EXPECT_TRUE(time_warp_active());
    frame();
    qvl_timewarp::start();
    EXPECT_FALSE(time_warp_active()) << "a second start stops it";
    EXPECT_EQ(warped_now(), qvl_local_ms(2025, 3, 3, 2, 0, 0));
}

TEST_F(timewarp_test, a_speed_typed_in_the_dialog_and_a_date_after_2038_come_back)
{
    qvl_test_gui();
    wxTEST_DIALOG(qvl_timewarp::run_setup(), expect_timewarp_dialog([](qvl_dialog_timewarp& dialog) {
                      EXPECT_FALSE(dialog.calendar->IsEnabled()) << "a warp that starts now needs no date";
                      dialog.start_type->SetSelection(qvl_timewarp::start_at_date);
                      // Setting the selection from code sends no event in wxWidgets, so the
                      // handler that enables the date fields is called by hand.
                      dialog.on_start_type();
                      EXPECT_TRUE(dialog.calendar->IsEnabled());
                      EXPECT_TRUE(dialog.start_time->IsEnabled());
                      dialog.speed->SetValue("120");
                      dialog.step_count->SetValue("30");
                      dialog.calendar->SetDate(wxDateTime(1, wxDateTime::Jun, 2040));
                      dialog.start_time->SetValue("06:30:00");
                      return wxID_OK;
                  }));
    EXPECT_EQ(settings_->get_string(warp_path, "warpspeed", ""), "120");
    wxTEST_DIALOG(qvl_timewarp::run_setup(), expect_timewarp_dialog([](qvl_dialog_timewarp& dialog) {
                      EXPECT_EQ(dialog.speed->GetValue(), "120");
                      EXPECT_NE(dialog.speed->FindString("120"), wxNOT_FOUND) << "offered as an item";
                      // The five items include the typed 120, which was not picked from the list
                      // but saved by the first dialog.
                      EXPECT_EQ(dialog.speed->GetCount(), 5u);
                      EXPECT_EQ(dialog.step_count->GetValue(), "30");
                      EXPECT_EQ(dialog.calendar->GetDate().FormatISODate(), "2040-06-01");
                      EXPECT_EQ(dialog.start_time->GetValue(), "06:30:00");
                      EXPECT_TRUE(dialog.calendar->IsEnabled());
                      // Cancel leaves the settings as the first dialog saved them, and the warp
                      // below starts from those.
                      return wxID_CANCEL;
                  }));

    // 40 ms at 120 times are 4.8 seconds, and the warp begins one second before 06:30:00, so the
    // clock reads 06:30:03.8 and its text drops the fraction.
    qvl_timewarp::start();
    frame();
    EXPECT_EQ(warped_date_text(), "2040-06-01");
    EXPECT_EQ(warped_time_text(), "06:30:03") << "from 06:29:59, 40 ms at 120 times";
}

// The set-up dialog can be read as it opens and with a date to choose: every
// caption whole and the calendar's day names apart.
TEST_F(timewarp_test, the_set_up_dialog_shows_its_captions_and_day_names_whole)
{
    qvl_test_gui();
    // A speed with its words and a count of six digits give the fields long texts to show, and the
    // date makes the dialog open with its calendar in use.
    set_up_warp("3600.0 (1sec ~ 1hr)", "100000", qvl_timewarp::seconds_simulated, qvl_local_ms(2040, 6, 1, 0, 0, 0));
    wxTEST_DIALOG(qvl_timewarp::run_setup(), qvl_expect_legible<qvl_dialog_timewarp>());
}
