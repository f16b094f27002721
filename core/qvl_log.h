#pragma once
// The one error reporter and the informational log line; both may be called
// from any thread.
#include <wx/string.h>

void QVL_ERROR(const wxString& text);
void QVL_INFO(const wxString& text);
