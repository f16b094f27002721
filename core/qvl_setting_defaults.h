#pragma once
// Settings that more than one part reads or writes, each with its one
// default: the owner's, which every reader and the settings dialogs use alike.
// The store writes the default when the key is missing, so whichever part
// reads first decides nothing that another would decide otherwise. Numbers,
// with their ranges, are in core/qvl_setting_ranges.h.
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
// Input events run at start-up (application core).
inline constexpr qvl_setting<const char*> start_io_command{"/windows/misc/", "default_start_io_command", "/qvl/set"};

} // namespace qvl_defaults

// The setting's value, its default written when it is missing.
inline bool qvl_read(qvl_settings& settings, const qvl_setting<bool>& setting)
{
    return settings.get_bool(setting.path, setting.key, setting.fallback);
}

inline wxString qvl_read(qvl_settings& settings, const qvl_setting<const char*>& setting)
{
    return settings.get_string(setting.path, setting.key, setting.fallback);
}
