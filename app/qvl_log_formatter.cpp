#include "app/qvl_log_formatter.h"

#include <wx/intl.h>

namespace {

// Whether the text, past its leading white space, begins with a word the
// windowing library puts before a record of a level (in English or as
// translated, letter case aside) followed by a colon.
bool names_its_level(const wxString& text)
{
    const wxString start = wxString(text).Trim(false);
    for (const wxString& word : {wxString("Error"), wxString("Warning"), wxString(_("Error")), wxString(_("Warning"))})
        if (start.length() > word.length() && start.Left(word.length()).IsSameAs(word, false) &&
            start[word.length()] == ':')
            return true;
    return false;
}

} // namespace

wxString qvl_log_formatter::Format(wxLogLevel level, const wxString& text, const wxLogRecordInfo& info) const
{
    if ((level == wxLOG_Error || level == wxLOG_Warning) && names_its_level(text))
        return FormatTimeMS(info.timestampMS) + text;
    return wxLogFormatter::Format(level, text, info);
}
