/*
 * Decodes the bytes of a text file and cuts the result into lines. Decoding tries the byte-order
 * marks in table order and then two fallbacks, all through one helper that yields no value when a
 * conversion fails.
 */
#include "playlist/qvl_wizard_text.h"

#include <wx/strconv.h>

#include <array>
#include <memory>

namespace {

struct byte_order_mark {
    std::string bytes;
    std::shared_ptr<wxMBConv> conversion;
};

// Longer marks first: the UTF-32 little-endian mark begins with UTF-16's.
const std::array<byte_order_mark, 5>& byte_order_marks()
{
    // The UTF-32 marks contain zero bytes, so their length is passed; a bare literal would end at
    // the first zero.
    static const std::array<byte_order_mark, 5> marks = {{
        {std::string("\x00\x00\xFE\xFF", 4), std::make_shared<wxMBConvUTF32BE>()},
        {std::string("\xFF\xFE\x00\x00", 4), std::make_shared<wxMBConvUTF32LE>()},
        {"\xEF\xBB\xBF", std::make_shared<wxMBConvStrictUTF8>()},
        {"\xFE\xFF", std::make_shared<wxMBConvUTF16BE>()},
        {"\xFF\xFE", std::make_shared<wxMBConvUTF16LE>()},
    }};
    return marks;
}

std::optional<wxString> convert(const char* bytes, size_t length, const wxMBConv& conversion)
{
    if (length == 0)
        return wxString();
    // A null target only measures; the second call fills a buffer of that size.
    const size_t characters = conversion.ToWChar(nullptr, 0, bytes, length);
    if (characters == wxCONV_FAILED)
        return std::nullopt;
    std::wstring text(characters, L'\0');
    conversion.ToWChar(text.data(), characters, bytes, length);
    return wxString(text);
}

} // namespace

std::optional<wxString> decode_wizard_text(const std::string& bytes)
{
    for (const byte_order_mark& mark : byte_order_marks()) {
        if (bytes.compare(0, mark.bytes.size(), mark.bytes) == 0)
            return convert(bytes.data() + mark.bytes.size(), bytes.size() - mark.bytes.size(), *mark.conversion);
    }
    if (std::optional<wxString> text = convert(bytes.data(), bytes.size(), wxMBConvStrictUTF8()))
        return text;
    // Latin-1 gives every byte a character, so this last step cannot fail on content.
    return convert(bytes.data(), bytes.size(), wxConvISO8859_1);
}

wxArrayString split_wizard_lines(const wxString& text, size_t limit)
{
    wxArrayString lines;
    wxString line;
    // With limit 2 the loop stops after the third line.
    for (auto it = text.begin(); it != text.end() && lines.size() <= limit; ++it) {
        const wxUniChar c = *it;
        if (c != '\n' && c != '\r') {
            line += c;
            continue;
        }
        if (c == '\r' && it + 1 != text.end() && *(it + 1) == '\n')
            ++it;
        lines.push_back(line);
        line.clear();
    }
    // Keeps a last line that has no break: "a\nb" gives two lines, "a\n" one.
    if (!line.empty() && lines.size() <= limit)
        lines.push_back(line);
    return lines;
}
