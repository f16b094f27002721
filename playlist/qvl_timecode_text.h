#pragma once
// MIDI timecode texts "hh:mm:ss:ff" as the playlist compares them: a text
// counts as a timecode when it holds one anywhere, and two timecodes compare
// as texts, which for equal-length "hh:mm:ss:ff" texts is time order.
//
// Main thread only.
#include <wx/string.h>

// The text of no timecode, as the playlist shows it before the first one.
inline const char* const no_timecode = "XX:XX:XX:XX";

// Whether the text holds a match of [0-9][0-9]:[0-5][0-9]:[0-5][0-9]:[0-3][0-9].
bool is_timecode(const wxString& text);

// -1 when a is no timecode; else 1 when b is none; else the ordinary text
// comparison of a and b (negative, 0 or positive).
int compare_timecodes(const wxString& a, const wxString& b);
