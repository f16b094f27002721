#include "core/qvl_log.h"

#include "core/qvl_drawing_pause.h"
#include "core/qvl_error_rate.h"
#include "core/qvl_globals.h"
#include "core/qvl_held_errors.h"
#include "core/qvl_log_only_errors.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/thread.h>

#include <algorithm>
#include <climits>

namespace {

// Hands one line to the log: at error level, or, for an error of a remote
// message, at the level of a line that no message box shows.
void hand_to_log(const wxString& line)
{
    if (qvl_log_only_errors::active())
        wxLogGeneric(wxLOG_Status, "%s", line);
    else if (wxLog::IsLevelEnabled(wxLOG_Error, wxLOG_COMPONENT))
        wxLogError("%s", line);
}

// Hands one line to the log at error level. On the main thread drawing is
// paused meanwhile (the log may ask the operator); a line of another thread
// leaves the drawing alone.
void log_error_line(const wxString& line)
{
    if (!wxThread::IsMain()) {
        hand_to_log(line);
        return;
    }
    const qvl_drawing_pause pause;
    hand_to_log(line);
}

qvl_error_rate& error_rate()
{
    static qvl_error_rate rate;
    return rate;
}

// The count of errors left out, as a line of the log only.
void tell_left_out(int64_t count)
{
    if (count == 0)
        return;
    const qvl_log_only_errors only_the_log;
    log_error_line(wxString::Format(wxPLURAL("%lld error was left out of the log: more than %d came within one second",
                                             "%lld errors were left out of the log: more than %d came within one second",
                                             static_cast<unsigned>(std::min<int64_t>(count, UINT_MAX))),
                                    static_cast<long long>(count), qvl_error_rate::most_a_second));
}

} // namespace

void QVL_ERROR(const wxString& text)
{
    if (qvl_held_errors::hold(text))
        return;
    qvl_use<qvl_settings> settings;
    if (settings->get(qvl_ranges::log_level) == 0)
        return;
    // In kiosk mode nobody answers a box: only errors meant for the log
    // alone are told.
    if (settings->get_bool("/windows/misc/", "kiosk_mode", false) && !qvl_log_only_errors::active())
        return;
    int repeats = settings->get(qvl_ranges::error_repeats);
    const int reported = settings->get(qvl_ranges::errors_reported);
    const wxString previous = settings->get_string("/stability/", "lasterror", "noerror");
    repeats = previous == text ? repeats + 1 : 0;
    if (repeats <= 4) {
        int64_t left_out = 0;
        const bool told = error_rate().admit(global_clock, reported > 0, left_out);
        tell_left_out(left_out);
        if (told)
            log_error_line(repeats == 4 ? text + _(" (last message repeated more than 4 times)") : text);
    }
    settings->set_string("/stability/", "lasterror", text);
    settings->set_int("/stability/", "lasterrcount", repeats);
    settings->set_int("/stability/", "allerrcount", reported + 1);
}

void qvl_tell_left_out_errors()
{
    tell_left_out(error_rate().take_left_out_at_frame(global_clock));
}

void QVL_INFO(const wxString& text)
{
    if (wxLog::IsLevelEnabled(wxLOG_Status, wxLOG_COMPONENT))
        wxLogGeneric(wxLOG_Status, "%s", text);
}

void QVL_DEBUG(const wxString& text)
{
    if (wxLog::IsLevelEnabled(wxLOG_Debug, wxLOG_COMPONENT))
        wxLogGeneric(wxLOG_Debug, "%s", text);
}
