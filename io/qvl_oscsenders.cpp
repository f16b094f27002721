/*
 * Turns the written list into address and mask pairs once, at construction, and afterwards answers
 * admits() by comparing the masked sender with each pair. unread_ remembers that something was
 * written but not understood, which keeps a list of nothing but mistakes from counting as an empty
 * one. The remaining functions format senders for the log.
 */
#include "io/qvl_oscsenders.h"

#include "core/qvl_log.h"

#include <arpa/inet.h>
#include <wx/tokenzr.h>

namespace {

constexpr int address_bits = 32;
constexpr uint32_t loopback_network = 0x7f000000; // 127.0.0.0/8
constexpr uint32_t loopback_mask = 0xff000000;

uint32_t mask_of(long prefix)
{
    // Shifting a 32-bit value by 32 is undefined in C++, so prefix 0 is answered apart. Prefix 24
    // shifts by 8 and gives 0xffffff00.
    return prefix == 0 ? 0 : ~uint32_t(0) << (address_bits - prefix);
}

} // namespace

qvl_oscsenders::qvl_oscsenders(const wxString& list)
{
    // In this mode a run of separators counts as one, so "a, b" yields two entries and no empty
    // one between them.
    wxStringTokenizer entries(list, ", ;\t\r\n", wxTOKEN_STRTOK);
    while (entries.HasMoreTokens()) {
        const wxString entry = entries.GetNextToken();
        network allowed{};
        if (read_network(entry, allowed))
            networks_.push_back(allowed);
        else {
            QVL_ERROR("OSC allowed senders: cannot read " + entry);
            unread_ = true;
        }
    }
    if (networks_.empty() && unread_)
        QVL_ERROR("OSC allowed senders: no entry reads, so only this machine (127.0.0.0/8) may send: write "
                  "addresses a.b.c.d or networks a.b.c.d/n under /osc/receiving/ allowed_senders");
}

bool qvl_oscsenders::admits(uint32_t address) const
{
    if (empty())
        return true;
    // Reached with no networks only when an entry failed to read; the loop below would then refuse
    // local senders too.
    if (networks_.empty())
        return is_loopback(address);
    for (const network& allowed : networks_) {
        if ((address & allowed.mask) == allowed.address)
            return true;
    }
    return false;
}

bool qvl_oscsenders::is_loopback(uint32_t address)
{
    return (address & loopback_mask) == loopback_network;
}

wxString qvl_oscsenders::dotted(uint32_t address)
{
    return wxString::Format("%u.%u.%u.%u", address >> 24, (address >> 16) & 0xff, (address >> 8) & 0xff,
                            address & 0xff);
}

wxString qvl_oscsenders::endpoint(uint32_t address, int port)
{
    return wxString::Format("%s:%d", dotted(address), port);
}

wxString qvl_oscsenders::naming(const wxString& report, const wxString& sender)
{
    return report + ", sent by " + sender;
}

bool qvl_oscsenders::read_dotted(const wxString& text, uint32_t& address)
{
    in_addr parsed{};
    if (inet_pton(AF_INET, text.utf8_string().c_str(), &parsed) != 1)
        return false;
    address = ntohl(parsed.s_addr);
    return true;
}

bool qvl_oscsenders::read_network(const wxString& text, network& result)
{
    long prefix = address_bits;
    const wxString prefix_text = text.AfterFirst('/');
    // Without a slash the prefix stays 32, a single address. A slash with nothing or no number
    // after it is refused, since ToLong fails.
    if (text.Contains("/") && (!prefix_text.ToLong(&prefix) || prefix < 0 || prefix > address_bits))
        return false;
    uint32_t address = 0;
    if (!read_dotted(text.BeforeFirst('/'), address))
        return false;
    result.mask = mask_of(prefix);
    result.address = address & result.mask;
    return true;
}
