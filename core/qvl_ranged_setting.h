#pragma once
// A number of the settings file with its default and the range of values the
// program can hold and draw. The store's getters take only such settings:
// a stored value beyond the range, or no number at all, is replaced by the
// default. Every setting made registers itself, so that the whole table can
// be walked. A path or key may hold one "*", which the reader fills with a
// name (a device, a dialog, a mapping set).
#include <wx/string.h>

#include <vector>

// What stands for the name in a setting's path or key.
inline constexpr char qvl_setting_name_mark = '*';

template <class T>
class qvl_ranged_setting {
public:
    qvl_ranged_setting(const char* path, const char* key, T fallback, T least, T most);
    ~qvl_ranged_setting();
    qvl_ranged_setting(const qvl_ranged_setting&) = delete;
    qvl_ranged_setting& operator=(const qvl_ranged_setting&) = delete;

    // Every setting of the kind that lives, in the order they were made.
    static const std::vector<const qvl_ranged_setting*>& all();

    bool holds(T value) const { return value >= least && value <= most; }
    // The range in words, as the log and the dialogs name it: "a number
    // from 1 to 8192".
    wxString described() const;
    // Whether the path or the key waits for a name.
    bool named() const;
    // The path and the key with "*" replaced by the name.
    wxString path_for(const wxString& name) const;
    wxString key_for(const wxString& name) const;

    const char* const path;
    const char* const key;
    const T fallback;
    const T least;
    const T most;
};

using qvl_int_setting = qvl_ranged_setting<int>;
using qvl_double_setting = qvl_ranged_setting<double>;

template <>
wxString qvl_ranged_setting<int>::described() const;
template <>
wxString qvl_ranged_setting<double>::described() const;

extern template class qvl_ranged_setting<int>;
extern template class qvl_ranged_setting<double>;
