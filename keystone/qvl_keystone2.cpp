#include "keystone/qvl_keystone2.h"

#include "app/qvlApp.h"
#include "app/qvl_gldraw.h"
#include "app/qvl_log.h"
#include "widgets/qvl_pivot.h"

#include <GL/glew.h>
#include <wx/intl.h>
#include <wx/utils.h>

namespace {

// Pixels of the render size that an arrow key moves the pivots.
constexpr float arrow_step = 1;
constexpr float shift_arrow_step = 10;

} // namespace

qvl_keystone2::qvl_keystone2()
    : qvl_filesaveable("keystone2", "*.qvlkeystone2", _("Please Select a Keystone File"))
{
}

bool qvl_keystone2::on_io_event(int, int key_b, qvl_iovalue value, int)
{
    on_key(key_b, value.value);
    return true;
}

void qvl_keystone2::on_key(int key_code, float value)
{
    if (value > 0 || wxGetKeyState(WXK_CONTROL))
        return;
    int width = 1;
    int height = 1;
    current_render_size(width, height);
    const float step = wxGetKeyState(WXK_SHIFT) ? shift_arrow_step : arrow_step;
    const float dx = step / static_cast<float>(width);
    const float dy = step / static_cast<float>(height);
    qvl_pivot::store_drag_set_start();
    switch (key_code) {
    case WXK_LEFT:
        qvl_pivot::move_drag_set(-dx, 0);
        break;
    case WXK_UP:
        qvl_pivot::move_drag_set(0, dy);
        break;
    case WXK_RIGHT:
        qvl_pivot::move_drag_set(dx, 0);
        break;
    case WXK_DOWN:
        qvl_pivot::move_drag_set(0, -dy);
        break;
    default:
        break;
    }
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
