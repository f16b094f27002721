#include "keystone/qvl_keystone2.h"

#include "app/qvl_gldraw.h"
#include "app/qvl_log.h"

#include <GL/glew.h>
#include <wx/intl.h>

qvl_keystone2::qvl_keystone2()
    : qvl_filesaveable("keystone2", "*.qvlkeystone2", _("Please Select a Keystone File"))
{
}

bool qvl_keystone2::save_file(const wxFileName& file_name)
{
    QVL_ERROR(wxString::Format(_("Cannot save the keystone file %s: this version writes no keystone files"),
                               file_name.GetFullPath()));
    return false;
}

bool qvl_keystone2::load_file(const wxFileName& file_name)
{
    QVL_ERROR(wxString::Format(_("Cannot load the keystone file %s: this version reads no keystone files"),
                               file_name.GetFullPath()));
    return false;
}

qvl_ptr<qvl_keystone2element> qvl_keystone2::find_element(const wxString&, int) const
{
    return qvl_ptr<qvl_keystone2element>();
}

void qvl_keystone2::render_output(float u, float v)
{
    glColor4f(1, 1, 1, 1);
    draw_multitex_quad(1, u, v, 0, 1);
}
