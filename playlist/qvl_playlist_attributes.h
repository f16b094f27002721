#pragma once
// Reading the attributes of playlist files that are not plain numbers. Texts
// are read as UTF-8, or as Latin-1 when they are none (files written under a
// single-byte locale). Whole numbers of
// 64 bits (times and dates) are read only when the whole text is one.
#include <wx/string.h>

#include <cstdint>

class TiXmlElement;

// The attribute's text; the field stays when the attribute is missing.
void read_text_attribute(const TiXmlElement& element, const char* name, wxString& field);
// The text of bytes from a playlist file (UTF-8, else Latin-1).
wxString playlist_text(const char* bytes);
// A base-10 whole number filling the attribute's text; false (the value
// unchanged) when missing or anything else.
bool read_int64_attribute(const TiXmlElement& element, const char* name, int64_t& value);
// The same for a number of 32 bits, the integers of the file.
bool read_int32_attribute(const TiXmlElement& element, const char* name, int64_t& value);
