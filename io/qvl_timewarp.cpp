/*
 * Runs the timer clock on simulated time, with its state in the record that timer_clock_state
 * returns. start checks speed and count before it changes that record, then posts warp_start if
 * the timer device exists. warped_frame_time derives the time from the global clock's whole run
 * since the start, so no rounding adds up from frame to frame, and it ends the warp by clearing
 * the steps left.
 */
#include "io/qvl_timewarp.h"

#include "core/qvl_globals.h"
#include "core/qvl_log.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "core/qvl_utils.h"
#include "io/qvl_dialog_timewarp.h"
#include "io/qvl_iotimer.h"
#include "io/qvl_timerclock.h"
#include "io/qvl_wallclock.h"

#include <algorithm>
#include <cmath>

namespace {

const wxString settings_path = "/io/dialog_timewarp/";

// A warp moves the clock at most this far (about 300,000 years), whatever
// its speed.
constexpr double farthest_advance_ms = 1e16;

// The warped milliseconds after the global clock ran elapsed milliseconds,
// in single precision as the warp has always counted them.
double warped_advance(float elapsed, double speed)
{
    const double advance = static_cast<float>(static_cast<double>(elapsed) * speed);
    // The clamp keeps the result within int64_t, to which warped_frame_time converts it.
    return std::clamp(advance, -farthest_advance_ms, farthest_advance_ms);
}

} // namespace

void qvl_timewarp::run_setup()
{
    qvl_dialog_timewarp::run();
}

void qvl_timewarp::start()
{
    qvl_timerclock& clock = timer_clock_state();
    // A second start while a warp runs ends it.
    if (clock.warp_running()) {
        stop();
        return;
    }
    qvl_use<qvl_settings> settings;
    const wxString speed_text = settings->get_string(settings_path, "warpspeed", "10.0").BeforeFirst(' ');
    const wxString count_text = settings->get_string(settings_path, "stepcount", "10");
    double speed = 0;
    if (!speed_text.ToCDouble(&speed) || !std::isfinite(speed)) {
        QVL_ERROR(_("Error: Cannot read warp speed, try eg. 10.0"));
        return;
    }
    long long count = 0;
    // The count must be positive, since warp_running takes steps above zero as the sign of a
    // running warp.
    if (!count_text.ToLongLong(&count) || count <= 0) {
        QVL_ERROR(_("Error: Cannot read  step count, try eg. 10"));
        return;
    }
    clock.warp_step_type = settings->get(qvl_ranges::time_warp_step);
    clock.warp_speed = speed;
    clock.warp_steps_left = count;
    clock.warp_start_clock = global_clock;
    if (settings->get(qvl_ranges::time_warp_start) == start_now) {
        clock.timer_clock = qvl_wallclock::now();
    } else {
        const int64_t date = qvl_dialog_timewarp::start_date(*settings) * 1000;
        const wxString time_of_day = settings->get_string(settings_path, "starttime", "00:00:00");
        // One second early, so that the first warped second fires.
        clock.timer_clock = qvl_wallclock::local_midnight(date) + parse_hms(time_of_day) - 1000;
        // Lets the daily trigger fire in the simulated day even if it was already reached in the
        // real one.
        clock.daily_armed = true;
    }
    clock.warp_start_time = clock.timer_clock;
    if (the_timer_device)
        the_timer_device->post_timer_event(qvl_iotimer::warp_start);
}

void qvl_timewarp::stop()
{
    timer_clock_state().return_to_real_time();
}

int64_t qvl_timewarp::warped_frame_time()
{
    qvl_timerclock& clock = timer_clock_state();
    const auto elapsed = static_cast<float>(global_clock - clock.warp_start_clock);
    const auto limit = static_cast<float>(static_cast<double>(clock.warp_steps_left) * 1000);
    const double advance = warped_advance(elapsed, clock.warp_speed);
    // With 10 steps at speed 60, real seconds end the warp after 10 s, 600 s on in warped time;
    // simulated seconds end it once the advance passes 10 s, after about 0.17 s. The frame that
    // ends it still returns its warped time.
    if ((clock.warp_step_type == seconds_real && elapsed > limit) ||
        (clock.warp_step_type == seconds_simulated && advance > limit))
        clock.warp_steps_left = 0;
    const int64_t now = clock.warp_start_time + static_cast<int64_t>(advance);
    clock.warp_date_text = qvl_wallclock::format(now, "%Y-%m-%d");
    clock.warp_time_text = qvl_wallclock::format(now, "%H:%M:%S");
    return now;
}

bool time_warp_active()
{
    return timer_clock_state().warp_running();
}

int64_t warped_now()
{
    return timer_clock_state().timer_clock;
}

wxString warped_date_text()
{
    return timer_clock_state().warp_date_text;
}

wxString warped_time_text()
{
    return timer_clock_state().warp_time_text;
}
