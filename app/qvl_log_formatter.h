#pragma once
// How the log window writes a record: the time, then the level's word
// ("Error: ", "Warning: ") and the text, as the windowing library writes it,
// but without the level's word when the text, past its leading white space,
// begins with a level's word of its own and a colon ("Error: Cannot read
// warp speed ..."), so that no line says its level twice.
#include <wx/log.h>

class qvl_log_formatter : public wxLogFormatter {
public:
    wxString Format(wxLogLevel level, const wxString& text, const wxLogRecordInfo& info) const override;
};
