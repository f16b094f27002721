/*
 * Turns numbers and texts into the character strings attribute takes; an int64_t needs at most 20
 * characters, so 24 are enough.
 */
#include "playlist/qvl_playlist_writer.h"

#include <charconv>

void qvl_playlist_writer::int_attribute(const char* name, int64_t value)
{
    char text[24];
    *std::to_chars(text, text + sizeof text - 1, value).ptr = '\0';
    attribute(name, text);
}

void qvl_playlist_writer::text_attribute(const char* name, const wxString& text)
{
    attribute(name, text.empty() ? "" : static_cast<const char*>(text.utf8_str()));
}
