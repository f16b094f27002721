/*
 * Runs a modal file selector on release and stores the chosen path, or an empty one after
 * confirmation, as the caption before notifying the link target.
 */
#include "widgets/qvl_filenamebutton.h"

#include "core/qvl_messagebox.h"

#include <wx/filedlg.h>
#include <wx/intl.h>

qvl_filenamebutton::qvl_filenamebutton(const wxString& file_type)
{
    set_file_type(file_type);
}

void qvl_filenamebutton::set_file_type(const wxString& type)
{
    file_type = type;
    prompt = _("Choose a file of type ") + " " + type;
    default_dir.clear();
    default_file.clear();
}

void qvl_filenamebutton::on_mouse(qvl_mouseevent& event)
{
    qvl_textbutton::on_mouse(event);
    if (event.state != qvl_mouse::release)
        return;
    const wxString path = wxFileSelector(prompt, default_dir, default_file, wxEmptyString, file_type);
    // The selector returns an empty path when cancelled; only Yes goes on, and the empty path then
    // clears the caption below.
    if (path.empty()) {
        qvl_messagebox box(nullptr, _("Clear entry?"), _("Clear entry?"), wxYES_NO | wxNO_DEFAULT);
        if (box.ShowModal() != wxID_YES)
            return;
    }
    caption = path;
    if (const qvl_ptr<qvl_widget> target = get_link_target())
        target->on_linked_value({static_cast<float>(get_link_id()), 0, qvl_link_caption_changed});
}
