#pragma once
// Which machines may talk to the OSC manager: a list of IPv4 addresses and
// networks ("a.b.c.d" or "a.b.c.d/n") separated by commas, blanks or
// semicolons. An empty list admits every sender; a list admits only the
// senders it names, and a list none of whose entries reads admits only this
// machine (loopback), as its writer meant to keep others out. Addresses are
// 32-bit numbers in host order.
#include <wx/string.h>

#include <cstdint>
#include <vector>

class qvl_oscsenders {
public:
    qvl_oscsenders() = default;
    // Entries that do not read are reported and left out.
    explicit qvl_oscsenders(const wxString& list);

    // Whether the list names no entry at all.
    bool empty() const { return networks_.empty() && !unread_; }
    bool admits(uint32_t address) const;

    static bool is_loopback(uint32_t address);
    // The address as "a.b.c.d".
    static wxString dotted(uint32_t address);
    // A sender as "a.b.c.d:port", as the log names it.
    static wxString endpoint(uint32_t address, int port);
    // A log line about what a sender (its endpoint) sent: "<report>, sent
    // by a.b.c.d:port".
    static wxString naming(const wxString& report, const wxString& sender);
    // A dotted IPv4 address; false for any other text.
    static bool read_dotted(const wxString& text, uint32_t& address);

private:
    struct network {
        uint32_t address;
        uint32_t mask;
    };

    static bool read_network(const wxString& text, network& result);

    std::vector<network> networks_;
    // Whether an entry did not read.
    bool unread_ = false;
};
