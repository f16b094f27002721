#pragma once
// The text file that the playlist wizard turns into cells, one per line.
// Its encoding is taken from a byte-order mark (UTF-8, UTF-16 or UTF-32 of
// either byte order); without one it is UTF-8, or Latin-1 when it is no
// valid UTF-8. Lines end in "\n", "\r\n" or "\r".
#include <wx/arrstr.h>
#include <wx/string.h>

#include <optional>
#include <string>

// The text of the bytes; none when a byte-order mark names an encoding
// that the bytes do not follow.
std::optional<wxString> decode_wizard_text(const std::string& bytes);

// The lines of the text, at most limit + 1 of them (so that a caller sees
// that there were more); a line break at the very end starts no line.
wxArrayString split_wizard_lines(const wxString& text, size_t limit);
