/*
 * Turns the text of a pack list into entries, each marked as fit for download or not. The text is
 * walked line by line up to a size limit; blanks around a line are cut off, and what remains is
 * split into a name and a digest that are checked together. A line that fails the checks is still
 * returned, with valid false and no digest, so a caller has to look at valid before it uses a
 * name.
 */
#include "dialogs/tools/qvl_fxpack_list.h"

#include "media/qvl_effectsmanager.h"

#include <algorithm>
#include <cctype>

namespace {

const std::string byte_order_mark = "\xEF\xBB\xBF";
const std::string pack_extension = ".fxpack";
const size_t sha256_hex_digits = 64;
const char* const blanks = " \t";
const char pack_switched_off_mark = '_';

bool is_name_char(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
}

bool is_hex_digest(const std::string& text)
{
    return text.size() == sha256_hex_digits &&
           std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

std::string lower_case(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return text;
}

// A system pack, or one under the name that switches it off ("_" before the
// name), which would keep the shipped pack from being copied in again.
bool is_system_pack_or_switched_off(const std::string& name)
{
    // front() needs a name that is not empty, which is_pack_name has proved by its size test
    // before it calls this. "_a.fxpack" is looked up as "a.fxpack".
    const std::string switched_on = name.front() == pack_switched_off_mark ? name.substr(1) : name;
    return is_system_pack(wxString::FromUTF8(switched_on));
}

// One line: the name, then an optional digest after blanks.
qvl_fxpack_list::entry read_line(const std::string& line)
{
    qvl_fxpack_list::entry entry;
    const size_t name_end = line.find_first_of(blanks);
    const std::string name = line.substr(0, name_end);
    // Without a blank the search starts at the line's end and finds nothing, so the digest stays
    // empty. The digest runs to the end of the line, so further words after it make the entry
    // invalid.
    const size_t digest_start = line.find_first_not_of(blanks, name_end == std::string::npos ? line.size() : name_end);
    const std::string digest = digest_start == std::string::npos ? std::string() : line.substr(digest_start);
    entry.valid = qvl_fxpack_list::is_pack_name(name) && (digest.empty() || is_hex_digest(digest));
    const std::string shown = entry.valid ? name : line.substr(0, qvl_fxpack_list::max_name_bytes);
    entry.name = wxString::FromUTF8(shown.data(), shown.size());
    // FromUTF8 gives an empty string for bytes that are not UTF-8, also when the cut above splits
    // a character. Latin-1 takes any byte, so the operator still sees something.
    if (entry.name.empty() && !shown.empty())
        entry.name = wxString(shown.data(), wxConvISO8859_1, shown.size());
    if (entry.valid)
        entry.sha256 = lower_case(digest);
    return entry;
}

} // namespace

bool qvl_fxpack_list::is_pack_name(const std::string& name)
{
    return name.size() > pack_extension.size() && name.size() <= max_name_bytes && name.front() != '.' &&
           name.compare(name.size() - pack_extension.size(), pack_extension.size(), pack_extension) == 0 &&
           std::all_of(name.begin(), name.end(), is_name_char) && !is_system_pack_or_switched_off(name);
}

std::vector<qvl_fxpack_list::entry> qvl_fxpack_list::read(const std::string& text)
{
    std::vector<entry> entries;
    size_t start = text.compare(0, byte_order_mark.size(), byte_order_mark) == 0 ? byte_order_mark.size() : 0;
    const size_t end = std::min(text.size(), max_bytes);
    while (start < end) {
        size_t line_end = text.find_first_of("\r\n", start);
        if (line_end == std::string::npos || line_end > end) {
            // A line that the limit cuts is no line.
            if (text.size() > end)
                break;
            line_end = end;
        }
        std::string line = text.substr(start, line_end - start);
        // On a line of blanks find_last_not_of gives npos, and npos + 1 is 0, so the whole line
        // goes.
        line.erase(line.find_last_not_of(blanks) + 1);
        line.erase(0, line.find_first_not_of(blanks));
        if (!line.empty())
            entries.push_back(read_line(line));
        // Between CR and LF this leaves an empty line, which the test above skips.
        start = line_end + 1;
    }
    return entries;
}
