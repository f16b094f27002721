/*
 * Hands its title, box label and first field values to the shared stream grabber dialog.
 */
#include "keystone/qvl_dialog_ipgrabber.h"

#include <wx/intl.h>

qvl_dialog_ipgrabber::qvl_dialog_ipgrabber(wxWindow* parent)
    : qvl_dialog_streamgrabber(parent, {_("Network Grabber Settings"), _("Grabber Size and Position"), _("256"),
                                        _("256"), _("0.1"), _("0.25")})
{
}
