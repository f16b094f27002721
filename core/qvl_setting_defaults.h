#pragma once
// Settings that more than one part reads or writes, each with its one
// default: the owner's, which every reader and the settings dialogs use alike.
// The store writes the default when the key is missing, so whichever part
// reads first decides nothing that another would decide otherwise.
#include "core/qvl_settings.h"

template <class T>
struct qvl_setting {
    const char* path;
    const char* key;
    T fallback;
};

namespace qvl_defaults {

// The main window (application core).
inline constexpr qvl_setting<bool> main_geometry_specified{"/windows/main/", "rememberorspecify", false};
inline constexpr qvl_setting<int> main_x{"/windows/main/", "posX", 100};
inline constexpr qvl_setting<int> main_y{"/windows/main/", "posY", 100};
inline constexpr qvl_setting<int> main_width{"/windows/main/", "sizeX", 1024};
inline constexpr qvl_setting<int> main_height{"/windows/main/", "sizeY", 650};
// The output window (application core); start-up stores where it placed it.
inline constexpr qvl_setting<int> output_x{"/windows/out/", "posX", 50};
inline constexpr qvl_setting<int> output_y{"/windows/out/", "posY", 50};
// The main canvas's mouse wheel (application core).
inline constexpr qvl_setting<int> wheel_sensitivity{"/windows/misc/", "fadersensivity", 50};
// Input events run at start-up (application core).
inline constexpr qvl_setting<const char*> start_io_command{"/windows/misc/", "default_start_io_command", "/qvl/set"};
// Where the OSC manager sends command replies and the time broadcast.
inline constexpr qvl_setting<int> osc_reply_port{"/osc/sendingreply/", "port", 7003};
inline constexpr qvl_setting<const char*> osc_broadcast_address{"/osc/broadcast/", "address", "10.0.0.2"};

} // namespace qvl_defaults

// The setting's value, its default written when it is missing.
inline int qvl_read(qvl_settings& settings, const qvl_setting<int>& setting)
{
    return settings.get_int(setting.path, setting.key, setting.fallback);
}

inline bool qvl_read(qvl_settings& settings, const qvl_setting<bool>& setting)
{
    return settings.get_bool(setting.path, setting.key, setting.fallback);
}

inline wxString qvl_read(qvl_settings& settings, const qvl_setting<const char*>& setting)
{
    return settings.get_string(setting.path, setting.key, setting.fallback);
}
