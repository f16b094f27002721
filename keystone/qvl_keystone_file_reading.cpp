/*
 * Keeps one current path that nested guards treat as a stack: each saves the path it found and
 * puts it back when it ends, so guards must end in reverse order.
 */
#include "keystone/qvl_keystone_file_reading.h"

#include <wx/intl.h>

namespace {

wxString& file_being_read()
{
    static wxString path;
    return path;
}

} // namespace

qvl_keystone_file_reading::qvl_keystone_file_reading(const wxString& path) : outer(file_being_read())
{
    file_being_read() = path;
}

qvl_keystone_file_reading::~qvl_keystone_file_reading()
{
    file_being_read() = outer;
}

const wxString& qvl_keystone_file_reading::file()
{
    return file_being_read();
}

wxString qvl_keystone_file_reading::report(const wxString& text)
{
    return file().empty() ? text : wxString::Format(_("Keystone file %s: %s"), file(), text);
}
