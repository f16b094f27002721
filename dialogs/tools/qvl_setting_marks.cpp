/*
 * Builds the legend text of a settings dialog: each mark becomes a translated sentence, and the
 * sentences are joined into the label of a new text control that belongs to the given parent
 * window.
 */
#include "dialogs/tools/qvl_setting_marks.h"

#include <wx/intl.h>
#include <wx/stattext.h>

namespace {

wxString meaning_of(qvl_setting_mark mark)
{
    switch (mark) {
    case qvl_setting_mark::restart:
        return _("(r): the setting needs an application restart");
    case qvl_setting_mark::security:
        return _("(s): it may imply a security risk (opening network ports etc.)");
    case qvl_setting_mark::performance:
        return _("(p): it has a performance impact");
    case qvl_setting_mark::memory:
        return _("(m): it needs a lot of system RAM");
    case qvl_setting_mark::graphics_memory:
        return _("(gm): it needs a lot of GPU RAM");
    }
    return wxString();
}

} // namespace

wxStaticText* qvl_setting_marks_line(wxWindow* parent, std::initializer_list<qvl_setting_mark> marks)
{
    wxString line;
    // The separator goes in only once the line has text, so an empty list gives an empty label.
    for (const qvl_setting_mark mark : marks)
        line += (line.empty() ? "" : ";   ") + meaning_of(mark);
    return new wxStaticText(parent, wxID_ANY, line);
}
