#pragma once
// Text from outside the program (OSC messages, files, settings): its bytes
// read as UTF-8, every byte that is no part of a UTF-8 character written as
// "\xHH" (two lower-case hexadecimal digits): overlong forms, surrogates and
// characters beyond U+10FFFF too. The windowing library's own conversions
// give an empty text for bytes that are not UTF-8, so that a file name of
// such bytes would be named as nothing; this one names what came. Text that
// is UTF-8 comes out as it is.
#include <wx/string.h>

#include <cstddef>
#include <string>

wxString qvl_text_of_bytes(const char* bytes, size_t length);
// The bytes up to their first zero; an empty text for none.
wxString qvl_text_of_bytes(const char* bytes);
wxString qvl_text_of_bytes(const std::string& bytes);
