#pragma once
// The IPv4 addresses of the hosts the OSC manager sends to by name (the
// reply, send and broadcast hosts of the settings, and those scripts name).
// A name is looked up on a thread of its own (qvl_host_lookup) when it is
// first asked for, never by the thread that asks, and again a while after a
// lookup found nothing; a dotted address needs no lookup. While a name's
// address is not known it answers none, and what would go there is dropped:
// the log says so once for each name, and once more when the name cannot be
// found, with what to do. Keeps the names asked for last, at most
// name_limit, and at most that many lookups under way. Any thread.
#include <wx/string.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

class qvl_host_lookup;

class qvl_oschosts {
public:
    static constexpr size_t name_limit = 64;
    // How long a name that could not be found waits for its next lookup.
    static constexpr std::chrono::seconds retry_pause{10};

    qvl_oschosts();
    ~qvl_oschosts();
    qvl_oschosts(const qvl_oschosts&) = delete;
    qvl_oschosts& operator=(const qvl_oschosts&) = delete;

    // The host's address in host order, 0 while it is not known. The origin
    // names where the host comes from, for the log ("/osc/sendingreply/
    // address").
    uint32_t address_of(const wxString& host, const wxString& origin);

private:
    struct entry {
        std::unique_ptr<qvl_host_lookup> lookup;
        uint32_t address = 0;
        std::chrono::steady_clock::time_point failed_at;
        bool failed = false;
        bool told_waiting = false;
        bool told_missing = false;
        uint64_t asked = 0;
    };

    // The name's entry, made when there is room; none when every kept name
    // waits for its lookup.
    entry* entry_for(const wxString& host);
    // Starts the name's lookup unless one is under way or a failed one is
    // too recent; takes its answer when it came.
    void look_up(const wxString& host, entry& name, const wxString& origin);

    std::mutex mutex_;
    std::map<wxString, entry> entries_;
    uint64_t asks_ = 0;
};
