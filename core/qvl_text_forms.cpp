/*
 * Decides whether a text has the form of an address, host, port, rectangle list or real number.
 * The public checks split the text and hand the parts to the small helpers above them, which
 * accept ASCII digits and letters only. Number checks test the characters first and convert
 * afterwards, so the conversion has only length and range left to refuse.
 */
#include "core/qvl_text_forms.h"

#include <arpa/inet.h>
#include <wx/arrstr.h>

#include <cmath>
#include <cstdint>

namespace {

constexpr size_t longest_host_name = 253;
constexpr size_t longest_host_label = 63;
constexpr long last_port = 65535;
// The listening address that stands for every interface.
constexpr long long every_interface = -1;
// x, y, width and height.
constexpr size_t rectangle_numbers = 4;

bool all_digits(const wxString& text)
{
    if (text.empty())
        return false;
    for (const wxUniChar c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

bool host_name_character(wxUniChar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

bool host_label(const wxString& label)
{
    // The test for an empty label comes first because label[0] and Last() need a character.
    if (label.empty() || label.length() > longest_host_label || label[0] == '-' || label.Last() == '-')
        return false;
    for (const wxUniChar c : label) {
        if (!host_name_character(c))
            return false;
    }
    return true;
}

bool host_name(const wxString& text)
{
    if (text.empty() || text.length() > longest_host_name)
        return false;
    // The '\0' switches off wxSplit's escape character, so a backslash stays in its label and is
    // refused there. The empty label in "a..b" is refused too.
    const wxArrayString labels = wxSplit(text, '.', '\0');
    for (const wxString& label : labels) {
        if (!host_label(label))
            return false;
    }
    return !all_digits(labels.back());
}

// A whole number of 32 bits, blanks around it allowed.
bool whole_number(const wxString& text)
{
    // Trim changes the string it is called on, hence the copy.
    const wxString trimmed = wxString(text).Trim(true).Trim(false);
    const wxString digits = trimmed.StartsWith("-") ? trimmed.substr(1) : trimmed;
    long long number = 0;
    return all_digits(digits) && trimmed.ToLongLong(&number) && number >= INT32_MIN && number <= INT32_MAX;
}

// Four whole numbers separated by commas, and what follows a "/".
bool position_line(const wxString& line)
{
    const wxArrayString numbers = wxSplit(line.BeforeFirst('/'), ',', '\0');
    if (numbers.size() != rectangle_numbers)
        return false;
    for (const wxString& number : numbers) {
        if (!whole_number(number))
            return false;
    }
    return true;
}

} // namespace

bool qvl_is_ipv4_address(const wxString& text)
{
    in_addr parsed{};
    return inet_pton(AF_INET, text.utf8_string().c_str(), &parsed) == 1;
}

bool qvl_is_host(const wxString& text)
{
    return qvl_is_ipv4_address(text) || host_name(text);
}

wxString qvl_host_of(const wxString& text)
{
    const wxString trimmed = wxString(text).Trim(false);
    return trimmed.substr(0, trimmed.find_first_of("/ "));
}

bool qvl_names_host(const wxString& text)
{
    return qvl_is_host(qvl_host_of(text));
}

bool qvl_is_host_and_port(const wxString& text)
{
    wxString port;
    // Without a colon BeforeLast returns an empty text, so the whole text is tested as a host;
    // ":80" takes the same path and fails on its colon.
    const wxString host = text.BeforeLast(':', &port);
    if (host.empty())
        return qvl_is_host(text);
    long number = 0;
    return qvl_is_host(host) && all_digits(port) && port.ToLong(&number) && number >= 1 && number <= last_port;
}

bool qvl_is_listen_address(const wxString& text)
{
    long long number = 0;
    const bool whole = text.StartsWith("-") ? all_digits(text.substr(1)) : all_digits(text);
    return qvl_is_ipv4_address(text) ||
           (whole && text.ToLongLong(&number) && number >= every_interface && number <= UINT32_MAX);
}

bool qvl_is_position_list(const wxString& text)
{
    for (const wxString& line : wxSplit(text, '\n', '\0')) {
        // An empty text passes as a list of no rectangles, but a line of blanks alone is refused.
        if (!line.empty() && !position_line(line))
            return false;
    }
    return true;
}

bool qvl_read_real(const wxString& text, double& value)
{
    double number = 0;
    // The comparison refuses surrounding blanks, which the conversion alone could let through at
    // the front. On failure value keeps what it had.
    if (text != wxString(text).Trim(true).Trim(false) || !text.ToCDouble(&number) || !std::isfinite(number))
        return false;
    value = number;
    return true;
}
