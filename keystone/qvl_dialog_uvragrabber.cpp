/*
 * Hands its title, box label and first field values to the shared stream grabber dialog.
 */
#include "keystone/qvl_dialog_uvragrabber.h"

#include <wx/intl.h>

qvl_dialog_uvragrabber::qvl_dialog_uvragrabber(wxWindow* parent)
    : qvl_dialog_streamgrabber(parent, {_("UVRA Grabber Settings"), _("Grabber Size and Position"), _("100"), _("18"),
                                        _("0.0"), _("1.00")})
{
}
