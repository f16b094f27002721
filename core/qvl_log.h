#pragma once
// The one error reporter, the informational log line and the debugging
// trace; all may be called from any thread.
#include <wx/string.h>

// Errors are told at most qvl_error_rate::most_a_second within a second of
// the program's clock (or, while the clock stands, of frame steps); the
// others are counted, and the count is told once their second is over: at
// the next error, or when the frame step asks.
void QVL_ERROR(const wxString& text);
// Tells the count of errors left out once their second is over; the frame
// step calls it.
void qvl_tell_left_out_errors();
void QVL_INFO(const wxString& text);
// A line for whoever debugs the program: logged only while the log level is
// at wxLOG_Debug, never at the level the program runs with (wxLOG_Status).
void QVL_DEBUG(const wxString& text);
