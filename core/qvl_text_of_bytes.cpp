#include "core/qvl_text_of_bytes.h"

#include <cstring>

namespace {

constexpr char hex_digits[] = "0123456789abcdef";

using character_code = wxUniChar::value_type;

// The forms of a UTF-8 character by its first byte: the range of that byte,
// the character's length in bytes, the bits the first byte gives, and the
// least character of that length (a smaller one would be an overlong form).
struct utf8_form {
    unsigned char first_low;
    unsigned char first_high;
    size_t length;
    unsigned char first_bits;
    character_code least;
};
constexpr utf8_form utf8_forms[] = {
    {0x00, 0x7f, 1, 0x7f, 0x0},
    {0xc2, 0xdf, 2, 0x1f, 0x80},
    {0xe0, 0xef, 3, 0x0f, 0x800},
    {0xf0, 0xf4, 4, 0x07, 0x10000},
};
constexpr unsigned char continuation_mask = 0xc0;
constexpr unsigned char continuation_mark = 0x80;
constexpr unsigned char continuation_bits = 0x3f;
constexpr int bits_of_a_continuation = 6;
constexpr character_code first_surrogate = 0xd800;
constexpr character_code last_surrogate = 0xdfff;
constexpr character_code last_character = 0x10ffff;

// The length of the UTF-8 character that starts at the bytes, and the
// character; 0 when the bytes start none (a stray continuation byte, an
// overlong form, a surrogate, beyond U+10FFFF or cut short).
size_t utf8_character(const unsigned char* bytes, size_t left, character_code& character)
{
    for (const utf8_form& form : utf8_forms) {
        if (bytes[0] < form.first_low || bytes[0] > form.first_high)
            continue;
        if (left < form.length)
            return 0;
        character = bytes[0] & form.first_bits;
        for (size_t i = 1; i < form.length; ++i) {
            if ((bytes[i] & continuation_mask) != continuation_mark)
                return 0;
            character = (character << bits_of_a_continuation) | (bytes[i] & continuation_bits);
        }
        const bool surrogate = character >= first_surrogate && character <= last_surrogate;
        return character < form.least || character > last_character || surrogate ? 0 : form.length;
    }
    return 0;
}

} // namespace

// Read here, not by the windowing library: its reading takes overlong forms
// and surrogates (an overlong "/" among them).
wxString qvl_text_of_bytes(const char* bytes, size_t length)
{
    const auto* next = reinterpret_cast<const unsigned char*>(bytes);
    wxString text;
    text.reserve(length);
    for (size_t left = length; left > 0;) {
        character_code character = 0;
        const size_t taken = utf8_character(next, left, character);
        if (taken > 0) {
            text += wxUniChar(character);
        } else {
            text += "\\x";
            text += hex_digits[*next >> 4];
            text += hex_digits[*next & 0x0f];
        }
        const size_t step = taken > 0 ? taken : 1;
        next += step;
        left -= step;
    }
    return text;
}

wxString qvl_text_of_bytes(const char* bytes)
{
    return bytes ? qvl_text_of_bytes(bytes, std::strlen(bytes)) : wxString();
}

wxString qvl_text_of_bytes(const std::string& bytes)
{
    return qvl_text_of_bytes(bytes.data(), bytes.size());
}
