/*
 * Searches a text for a timecode with an unanchored pattern and sorts texts holding none below
 * those that do.
 */
#include "playlist/qvl_timecode_text.h"

#include <wx/regex.h>

bool is_timecode(const wxString& text)
{
    static const wxRegEx pattern("[0-9][0-9]:[0-5][0-9]:[0-5][0-9]:[0-3][0-9]", wxRE_EXTENDED);
    return pattern.Matches(text);
}

int compare_timecodes(const wxString& a, const wxString& b)
{
    if (!is_timecode(a))
        return -1;
    if (!is_timecode(b))
        return 1;
    return a.compare(b);
}
