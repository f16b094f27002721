/*
 * Checks displays and media against the engine's framerate, and decides per output frame whether
 * to wait for the vertical blank. The warning functions and update_vsync gather settings and
 * system values, then leave the verdict to the small rules at the end, which work on plain
 * numbers. Frame timing is the state kept here between calls: a measurement moves
 * previous_frame_time on, so update_vsync belongs once in each output frame. The splash, pointer
 * and preference functions stand apart from this.
 */
#include "core/qvl_system.h"

#include "core/qvl_frame_pacer.h"
#include "core/qvl_globals.h"
#include "core/qvl_log.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "core/qvl_shell.h"
#include "core/qvl_utils.h"
#include "platform/qvl_swap_interval.h"

#include <wx/bitmap.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/splash.h>

#include <cmath>

namespace {

constexpr int splash_milliseconds = 5000;
constexpr int64_t mouse_still_milliseconds = 500;

// Starts at 0, so the first period is the time source's whole reading. update_vsync measures only
// while vertical sync is allowed, so the first period after a pause covers the whole pause.
double previous_frame_time = 0.0; // milliseconds of the time source

int engine_framerate(qvl_settings& settings)
{
    return settings.get(qvl_ranges::framerate);
}

// The frame period of the last output frame, measured on the time source.
double measure_frame_period(const std::function<double()>& time_ms)
{
    const double period = time_ms() - previous_frame_time;
    previous_frame_time = time_ms();
    return period;
}

void log_unchanged_preference(const wxString& preference, const wxString& value)
{
    QVL_INFO("System preference not changed on this platform: " + preference + " " + value);
}

} // namespace

wxWeakRef<wxSplashScreen> show_splash()
{
    {
        // The scope ends this use of the settings before wxYield below dispatches events.
        qvl_use<qvl_settings> settings;
        if (!settings->get_bool("/windows/misc/", "showsplash", true))
            return nullptr;
    }
    wxBitmap picture;
    {
        wxLogNull quiet; // a missing or broken picture just means no splash
        if (!picture.LoadFile(resource_path("splash.bmp"), wxBITMAP_TYPE_BMP))
            return nullptr;
    }
    // Tracked before the events run: a click or a key press among them
    // closes the splash, and the same run deletes it.
    const wxWeakRef<wxSplashScreen> splash(new wxSplashScreen(
        picture, wxSPLASH_CENTRE_ON_PARENT | wxSPLASH_TIMEOUT, splash_milliseconds,
        the_main_window(), wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSIMPLE_BORDER | wxSTAY_ON_TOP));
    wxYield();
    return splash;
}

std::vector<qvl_display_rate> system_display_rates()
{
    std::vector<qvl_display_rate> displays;
    for (unsigned index = 0; index < wxDisplay::GetCount(); ++index) {
        const wxDisplay display(index);
        displays.push_back({display.GetName(), display.GetCurrentMode().refresh});
    }
    return displays;
}

void warn_display_refresh(const std::vector<qvl_display_rate>& displays)
{
    qvl_use<qvl_settings> settings;
    if (!settings->get_bool("/performance/", "warn_monitor_framerate_mismatch", true))
        return;
    const int framerate = engine_framerate(*settings);
    for (const qvl_display_rate& display : displays) {
        if (refresh_rate_fits(display.refresh, framerate))
            continue;
        QVL_INFO(wxString::Format("Quality Warning: Display Refresh Rate %s (%dHz) is not a "
                                  "multiple of the video engine framerate (%dHz)",
                                  display.name, display.refresh, framerate));
    }
}

void warn_display_refresh()
{
    warn_display_refresh(system_display_rates());
}

void warn_media_framerate(const wxString& file_name, double milliseconds_per_frame)
{
    qvl_use<qvl_settings> settings;
    if (!settings->get_bool("/performance/", "warn_media_framerate_mismatch", true))
        return;
    const double engine_period = 1000.0 / engine_framerate(*settings);
    if (media_period_fits(engine_period, milliseconds_per_frame))
        return;
    QVL_INFO(wxString::Format("Quality Warning: Media Frame Rate of %s ( %g ms per frame ) is not "
                              "a multiple of the video engine framerate ( %g ms per frame )",
                              wxFileName(file_name).GetFullName(), milliseconds_per_frame,
                              engine_period));
}

void update_vsync(const std::function<double()>& time_ms)
{
    bool vsync = false;
    int framerate = 0;
    {
        // Both values are copied out, so this use of the settings is over when the time source and
        // the swap interval are called.
        qvl_use<qvl_settings> settings;
        vsync = settings->get_bool("/performance/", "vsync", false);
        framerate = engine_framerate(*settings);
    }
    int interval = 0;
    if (vsync_allowed(vsync, global_clock - last_mouse_time()))
        interval = vsync_interval(measure_frame_period(time_ms), framerate);
    set_swap_interval(interval);
}

void set_screensaver_idle(bool on)
{
    log_unchanged_preference("screen saver idle time", on ? "600" : "0");
}

void set_keyboard_ui_mode(bool on)
{
    log_unchanged_preference("keyboard UI mode", on ? "2" : "0");
}

void warp_mouse(int x, int y)
{
    wxWindow* frame = the_main_window();
    if (!frame)
        return;
    // WarpPointer takes coordinates relative to the window: with the client area's corner at
    // screen (100, 50), screen (130, 70) becomes (30, 20).
    const wxPoint client = frame->ScreenToClient(wxPoint(x, y));
    frame->WarpPointer(client.x, client.y);
}

int64_t query_free_vram()
{
    return 0;
}

bool refresh_rate_fits(int refresh_hz, int framerate)
{
    // 50 Hz fits 25 frames a second (50 % 25 is 0), 60 Hz does not (60 % 25 is 10).
    // usable_framerate keeps the divisor from being 0.
    return refresh_hz == 0 || refresh_hz % usable_framerate(framerate) == 0;
}

bool media_period_fits(double engine_period_ms, double media_period_ms)
{
    // The negated comparison lets NaN pass along with 0 and below. An engine period of 40 ms fits
    // a medium of 20 ms (remainder 0) but not one of 30 ms (remainder 10).
    return !(media_period_ms > 0) || std::fmod(engine_period_ms, media_period_ms) == 0;
}

bool vsync_allowed(bool vsync, int64_t milliseconds_since_mouse)
{
    return vsync && milliseconds_since_mouse >= mouse_still_milliseconds;
}

int vsync_interval(double frame_period_ms, int framerate)
{
    // Both periods lose their fraction before they are compared: at 60 frames a second 16.67
    // becomes 16, so a frame of 16.9 ms still gives 1 and one of 17 ms gives 0.
    const float engine_period = 1000.0f / static_cast<float>(usable_framerate(framerate));
    return static_cast<int64_t>(frame_period_ms) <= static_cast<int64_t>(engine_period) ? 1 : 0;
}
