/*
 * Registers handlers with ALSA and JACK that turn the libraries' messages into debug log lines.
 * Both handlers save errno, do nothing more while the debug level is off, and otherwise hand their
 * finished text to log_line. route_sound_library_messages installs them.
 */
#include "video/qvl_sound_library_log.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <wx/log.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

namespace {

const size_t longest_line = 1024;

// The libraries read errno after their handler returns (ALSA returns -errno
// from a failed open): a handler leaves it as it was.
class errno_kept {
public:
    errno_kept() : value_(errno) {}
    ~errno_kept() { errno = value_; }
    errno_kept(const errno_kept&) = delete;
    errno_kept& operator=(const errno_kept&) = delete;

private:
    int value_;
};

void log_line(const char* text)
{
    // The text is an argument, not the format, so a percent sign in a message stays literal.
    wxLogGeneric(wxLOG_Debug, "%s", wxString::FromUTF8(text));
}

void alsa_message(const char* file, int line, const char* function, int error, const char* format, ...)
{
    const errno_kept kept;
    if (!wxLog::IsLevelEnabled(wxLOG_Debug, wxLOG_COMPONENT))
        return;
    char text[longest_line];
    va_list arguments;
    va_start(arguments, format);
    const int prefix = std::snprintf(text, sizeof text, "ALSA %s:%d (%s) ", file, line, function);
    // snprintf returns the length it wanted: with 1024 or more the prefix alone is cut to fill the
    // buffer, and the message is left out.
    if (prefix >= 0 && static_cast<size_t>(prefix) < sizeof text)
        std::vsnprintf(text + prefix, sizeof text - static_cast<size_t>(prefix), format, arguments);
    va_end(arguments);
    if (error != 0)
        log_line((std::string(text) + ": " + snd_strerror(error)).c_str());
    else
        log_line(text);
}

void jack_message(const char* text)
{
    const errno_kept kept;
    if (wxLog::IsLevelEnabled(wxLOG_Debug, wxLOG_COMPONENT))
        log_line((std::string("JACK ") + text).c_str());
}

} // namespace

void route_sound_library_messages()
{
    static std::once_flag routed;
    std::call_once(routed, [] {
        snd_lib_error_set_handler(alsa_message);
        jack_set_error_function(jack_message);
        jack_set_info_function(jack_message);
    });
}
