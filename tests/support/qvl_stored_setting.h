#pragma once
// A number as the settings store holds it now, to compare in a test: its
// text read as it stands (no range applied, no default written), or missing
// when the setting is not there.
#include "core/qvl_settings.h"

inline int qvl_stored_number(const wxString& path, const wxString& key, int missing = -1)
{
    qvl_use<qvl_settings> settings;
    long value = missing;
    if (!settings->has(path, key) || !settings->get_string(path, key, wxString()).ToLong(&value))
        return missing;
    return static_cast<int>(value);
}

inline double qvl_stored_real(const wxString& path, const wxString& key, double missing = -1)
{
    qvl_use<qvl_settings> settings;
    double value = missing;
    if (!settings->has(path, key) || !settings->get_string(path, key, wxString()).ToCDouble(&value))
        return missing;
    return value;
}
