/*
 * Turns the attribute texts of a TinyXML element into strings or whole numbers; the 32-bit reader
 * only narrows the range of the 64-bit one, and an output is written on success alone.
 */
#include "playlist/qvl_playlist_attributes.h"

#include <tinyxml.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>

void read_text_attribute(const TiXmlElement& element, const char* name, wxString& field)
{
    if (const char* text = element.Attribute(name))
        field = playlist_text(text);
}

wxString playlist_text(const char* bytes)
{
    const size_t length = std::strlen(bytes);
    const wxString text = wxString::FromUTF8(bytes, length);
    // FromUTF8 gives an empty string for invalid UTF-8, so an empty result from bytes that are
    // there means Latin-1.
    if (!text.empty() || length == 0)
        return text;
    return wxString(bytes, wxConvISO8859_1, length);
}

bool read_int64_attribute(const TiXmlElement& element, const char* name, int64_t& value)
{
    const char* text = element.Attribute(name);
    if (!text || !*text)
        return false;
    char* end = nullptr;
    errno = 0;
    const long long number = std::strtoll(text, &end, 10);
    // Overflow, as of 9223372036854775808, shows in errno; trailing text, as in "12px", leaves end
    // before the terminator.
    if (errno != 0 || *end != '\0')
        return false;
    value = number;
    return true;
}

bool read_int32_attribute(const TiXmlElement& element, const char* name, int64_t& value)
{
    int64_t number = 0;
    if (!read_int64_attribute(element, name, number) || number < INT32_MIN || number > INT32_MAX)
        return false;
    value = number;
    return true;
}
