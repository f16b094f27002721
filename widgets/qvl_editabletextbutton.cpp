/*
 * Replaces the caption with the text confirmed in a modal dialog, then notifies the link target if
 * there is one.
 */
#include "widgets/qvl_editabletextbutton.h"

#include <wx/intl.h>
#include <wx/textdlg.h>

void qvl_editabletextbutton::on_mouse(qvl_mouseevent& event)
{
    qvl_textbutton::on_mouse(event);
    if (event.state != qvl_mouse::double_click)
        return;
    wxTextEntryDialog dialog(nullptr, _("Change Text"), _("Please enter text"), caption,
                             wxOK | wxCANCEL | wxCENTRE);
    if (dialog.ShowModal() != wxID_OK)
        return;
    caption = dialog.GetValue();
    // The caption is already set, so the target can read it during this call.
    if (const qvl_ptr<qvl_widget> target = get_link_target())
        target->on_linked_value({static_cast<float>(get_link_id()), 0, qvl_link_caption_changed});
}
