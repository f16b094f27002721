/*
 * Keeps one list of living settings for each number type: the constructor adds the setting, the
 * destructor takes it out, and all shows the list. The name functions fill the mark in a path or
 * key.
 */
#include "core/qvl_ranged_setting.h"

#include "core/qvl_utils.h"

#include <wx/intl.h>

#include <algorithm>
#include <cstring>

namespace {

wxString filled(const char* pattern, const wxString& name)
{
    wxString text = wxString::FromUTF8(pattern);
    text.Replace(wxString(qvl_setting_name_mark), name, false);
    return text;
}

template <class T>
std::vector<const qvl_ranged_setting<T>*>& registry()
{
    // Made on first use, so it is ready for a global setting whatever the order of initialisation,
    // and it outlives that setting, whose destructor still needs it.
    static std::vector<const qvl_ranged_setting<T>*> settings;
    return settings;
}

} // namespace

// The path and key are kept as pointers, so their texts must outlive the setting.
template <class T>
qvl_ranged_setting<T>::qvl_ranged_setting(const char* path_, const char* key_, T fallback_, T least_, T most_)
    : path(path_), key(key_), fallback(fallback_), least(least_), most(most_)
{
    registry<T>().push_back(this);
}

template <class T>
qvl_ranged_setting<T>::~qvl_ranged_setting()
{
    auto& settings = registry<T>();
    settings.erase(std::remove(settings.begin(), settings.end(), this), settings.end());
}

template <class T>
const std::vector<const qvl_ranged_setting<T>*>& qvl_ranged_setting<T>::all()
{
    return registry<T>();
}

template <class T>
bool qvl_ranged_setting<T>::named() const
{
    return std::strchr(path, qvl_setting_name_mark) || std::strchr(key, qvl_setting_name_mark);
}

template <class T>
wxString qvl_ranged_setting<T>::path_for(const wxString& name) const
{
    return filled(path, name);
}

template <class T>
wxString qvl_ranged_setting<T>::key_for(const wxString& name) const
{
    return filled(key, name);
}

template <>
wxString qvl_ranged_setting<int>::described() const
{
    return wxString::Format(_("a number from %d to %d"), least, most);
}

template <>
wxString qvl_ranged_setting<double>::described() const
{
    return wxString::Format(_("a number from %s to %s"), wxString::FromUTF8(format_xml_double(least)),
                            wxString::FromUTF8(format_xml_double(most)));
}

// The template's bodies are in this file, so these lines provide them for other files; a further
// number type needs its own line and its own described.
template class qvl_ranged_setting<int>;
template class qvl_ranged_setting<double>;
