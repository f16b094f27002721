/*
 * Records a dialog's position in the settings store under its own name; saving the file is left to
 * the caller.
 */
#include "dialogs/preferences/qvl_settings_frame.h"

void qvl_store_dialog_position(qvl_settings& settings, const wxString& position_name, const wxWindow& dialog)
{
    const wxString path = "/dialog" + position_name + "/";
    const wxPoint position = dialog.GetPosition();
    settings.set_int(path, "posx", position.x);
    settings.set_int(path, "posy", position.y);
}
