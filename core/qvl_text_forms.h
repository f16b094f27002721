#pragma once
// The forms of the texts that settings hold and dialogs take besides plain
// numbers: network addresses, hosts, lists of rectangles and real numbers. Each
// check takes the whole text; blanks around it make it no text of the form.
#include <wx/string.h>

// A dotted IPv4 address "a.b.c.d".
bool qvl_is_ipv4_address(const wxString& text);
// An IPv4 address or a host name (letters, digits and "-" in labels of at
// most 63 characters between dots, 253 characters at most, the last label
// not all digits).
bool qvl_is_host(const wxString& text);
// The host a text names: the text before the first "/" (a subnet mask) or
// blank (the description that older builds stored with an offered entry),
// blanks before it skipped.
wxString qvl_host_of(const wxString& text);
// A text whose host (qvl_host_of) is a host.
bool qvl_names_host(const wxString& text);
// A host, optionally followed by ":" and a port from 1 to 65535.
bool qvl_is_host_and_port(const wxString& text);
// An IPv4 address, or the address as a whole number in host order from -1
// (every interface of the machine) to 4294967295.
bool qvl_is_listen_address(const wxString& text);
// Lines of four whole numbers separated by commas (x, y, width, height of a
// rectangle, blanks around each number allowed), each optionally followed
// by "/" and a name; empty lines are skipped.
bool qvl_is_position_list(const wxString& text);
// A finite real number written in the C locale, the whole text.
bool qvl_read_real(const wxString& text, double& value);
