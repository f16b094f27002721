#pragma once
// Operations that deal with the machine rather than the show: the splash
// screen, warnings when a display's refresh rate or a medium's frame rate
// does not fit the engine's frame rate, the vertical-sync rule of the output
// window, system preferences for unattended operation, the mouse pointer and
// the free video memory.
#include <wx/string.h>
#include <wx/weakref.h>

#include <cstdint>
#include <functional>
#include <vector>

class wxSplashScreen;

// With /windows/misc/ showsplash set, shows splash.bmp of the resources folder
// centred on the main window (on the screen before it exists), on top, for
// 5000 ms; none when the setting is off or the picture does not load. The
// splash closes itself on a click or a key press (also while it is being
// drawn) and after its time, so it is handed over as a weak reference, which
// empties when the splash is gone.
wxWeakRef<wxSplashScreen> show_splash();

// A display as the refresh check sees it: its name and its current refresh
// rate in Hz (0 when the display does not tell).
struct qvl_display_rate {
    wxString name;
    int refresh = 0;
};

// The system's displays in index order.
std::vector<qvl_display_rate> system_display_rates();

// With /performance/ warn_monitor_framerate_mismatch set, logs a quality
// warning for every display whose refresh rate is not a multiple of the
// engine's framerate: of the given displays, or of the system's.
void warn_display_refresh(const std::vector<qvl_display_rate>& displays);
void warn_display_refresh();

// With /performance/ warn_media_framerate_mismatch set, logs a quality warning
// when the engine's frame period is not a whole multiple of the medium's.
void warn_media_framerate(const wxString& file_name, double milliseconds_per_frame);

// Sets the swap interval of the current OpenGL context for the next output
// frame (the rule below), measuring the frame period on the time source
// (milliseconds); called at every paint of the output window.
void update_vsync(const std::function<double()>& time_ms);

// The screen saver's idle time (600 s on, 0 off) and full keyboard access are
// system preferences of another platform: only logged here.
void set_screensaver_idle(bool on);
void set_keyboard_ui_mode(bool on);

// Moves the mouse pointer to the screen position; nothing while there is no
// main window.
void warp_mouse(int x, int y);

// The free video memory in bytes; 0, as this platform offers no query.
int64_t query_free_vram();

// ---- Decision rules ----

// True when the refresh rate is a multiple of the framerate; a display that
// reports 0 Hz passes. A framerate of 0 or below counts as 1, here and below.
bool refresh_rate_fits(int refresh_hz, int framerate);

// True when the engine's frame period is a whole multiple of the medium's; an
// unknown period (0 or less) passes.
bool media_period_fits(double engine_period_ms, double media_period_ms);

// Vertical sync may be used when it is switched on and the mouse has been
// still for 500 ms.
bool vsync_allowed(bool vsync, int64_t milliseconds_since_mouse);

// 1 (wait for the vertical blank) while the last frame took at most the
// engine's frame period in whole milliseconds, else 0.
int vsync_interval(double frame_period_ms, int framerate);
