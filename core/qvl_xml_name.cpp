/*
 * Tests each character of a settings key against its place, since a name may begin with fewer
 * characters than may follow. A key that passes is_xml_name is returned unchanged; for others
 * xml_name_of runs the same test and escapes what fails. The escapes consist of name characters
 * and start with "_", so the result passes is_xml_name as well.
 */
#include "core/qvl_xml_name.h"

namespace {

// Both ends belong to the range.
struct code_range {
    unsigned first;
    unsigned last;
};

// The characters beyond ASCII that XML lets a name begin with.
const code_range name_start_ranges[] = {
    {0xC0, 0xD6},     {0xD8, 0xF6},     {0xF8, 0x2FF},    {0x370, 0x37D},   {0x37F, 0x1FFF},
    {0x200C, 0x200D}, {0x2070, 0x218F}, {0x2C00, 0x2FEF}, {0x3001, 0xD7FF}, {0xF900, 0xFDCF},
    {0xFDF0, 0xFFFD}, {0x10000, 0xEFFFF},
};
// The characters beyond ASCII that XML lets follow in a name besides those.
const code_range name_ranges[] = {{0xB7, 0xB7}, {0x300, 0x36F}, {0x203F, 0x2040}};

template <size_t count>
bool in_ranges(unsigned code, const code_range (&ranges)[count])
{
    for (const code_range& range : ranges)
        if (code >= range.first && code <= range.last)
            return true;
    return false;
}

bool is_ascii_letter(unsigned code)
{
    return (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
}

bool may_begin_name(unsigned code)
{
    return is_ascii_letter(code) || code == '_' || in_ranges(code, name_start_ranges);
}

bool may_follow_in_name(unsigned code)
{
    // A colon is accepted at no place, so "a:b" is stored as "a_x003A_b".
    const bool ascii = is_ascii_letter(code) || (code >= '0' && code <= '9') || code == '_' || code == '-' ||
                       code == '.';
    return ascii || in_ranges(code, name_start_ranges) || in_ranges(code, name_ranges);
}

bool may_stand_at(size_t place, unsigned code)
{
    return place == 0 ? may_begin_name(code) : may_follow_in_name(code);
}

} // namespace

bool is_xml_name(const wxString& text)
{
    if (text.empty())
        return false;
    size_t place = 0;
    for (const wxUniChar c : text)
        if (!may_stand_at(place++, c.GetValue()))
            return false;
    return true;
}

wxString xml_name_of(const wxString& key)
{
    if (key.empty())
        return "_";
    if (is_xml_name(key))
        return key;
    wxString name;
    // Counts characters of the key, not of the growing name: in "33" just the first digit stands
    // at place 0, which gives "_x0033_3".
    size_t place = 0;
    for (const wxUniChar c : key) {
        const unsigned code = c.GetValue();
        if (may_stand_at(place++, code))
            name += c;
        else
            name += wxString::Format("_x%04X_", code);
    }
    return name;
}
