#pragma once
// The packed form in which a mapping line's script is stored in its
// "script" attribute: the UTF-8 text and a closing zero byte, compressed with
// LZF, in Base64 (standard alphabet, no line breaks).
//
// Reading also takes the older packing, whose compressed buffer held the
// text followed by zero bytes up to twice its length in characters: the
// script is what precedes the first zero byte.
#include <wx/string.h>

#include <cstddef>

// The largest script that unpacking yields; a larger one reads as none.
constexpr size_t qvl_max_script_bytes = size_t(16) << 20;

// The packed text; empty for an empty script.
wxString encode_script_text(const wxString& script);

// The script of a packed text; empty for text that is no strict Base64, no
// LZF data, larger than qvl_max_script_bytes when unpacked, or no UTF-8.
wxString decode_script_text(const wxString& packed);
