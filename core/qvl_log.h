#pragma once
// The one error reporter, the informational log line and the debugging
// trace; all may be called from any thread.
#include <wx/string.h>

void QVL_ERROR(const wxString& text);
void QVL_INFO(const wxString& text);
// A line for whoever debugs the program: logged only while the log level is
// at wxLOG_Debug, never at the level the program runs with (wxLOG_Status).
void QVL_DEBUG(const wxString& text);
