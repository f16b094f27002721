/*
 * Answers with a host's address at once and leaves a name's lookup to a qvl_host_lookup. A call
 * passes from address_of to entry_for, which finds or makes the name's entry, and on to look_up
 * while that entry has no address. Nothing reports a finished lookup: its answer is taken by the
 * next call that asks for the same name. The entries and the ask counter are shared under one
 * mutex.
 */
#include "io/qvl_oschosts.h"

#include "core/qvl_host_lookup.h"
#include "core/qvl_log.h"
#include "io/qvl_oscsenders.h"

#include <algorithm>

qvl_oschosts::qvl_oschosts() = default;

// Defined here, where qvl_host_lookup is a complete type, as the unique_ptr in each entry needs
// that to delete it.
qvl_oschosts::~qvl_oschosts() = default;

uint32_t qvl_oschosts::address_of(const wxString& host, const wxString& origin)
{
    uint32_t address = 0;
    if (host.empty() || qvl_oscsenders::read_dotted(host, address))
        return address;
    // Held through look_up as well, which stays short because the answer is read only after done()
    // says it is there.
    const std::lock_guard<std::mutex> hold(mutex_);
    entry* name = entry_for(host);
    if (!name)
        return 0;
    // A rising count instead of a time: the smallest value marks the entry asked for longest ago.
    name->asked = ++asks_;
    // A found address is not looked up again as long as its entry is kept.
    if (name->address == 0)
        look_up(host, *name, origin);
    return name->address;
}

qvl_oschosts::entry* qvl_oschosts::entry_for(const wxString& host)
{
    const auto known = entries_.find(host);
    if (known != entries_.end())
        return &known->second;
    if (entries_.size() >= name_limit) {
        // The name asked for longest ago goes, unless its lookup is under
        // way: its thread would go on beside the new one's.
        auto oldest = entries_.end();
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (!it->second.lookup && (oldest == entries_.end() || it->second.asked < oldest->second.asked))
                oldest = it;
        if (oldest == entries_.end())
            return nullptr;
        entries_.erase(oldest);
    }
    return &entries_[host];
}

void qvl_oschosts::look_up(const wxString& host, entry& name, const wxString& origin)
{
    const auto now = std::chrono::steady_clock::now();
    if (!name.lookup) {
        // With a pause of 10 s, a name that failed at second 0 is left alone at second 4 and gets
        // a new lookup when asked for at second 10 or later.
        if (name.failed && now - name.failed_at < retry_pause)
            return;
        name.lookup = std::make_unique<qvl_host_lookup>(host);
    }
    if (!name.lookup->done()) {
        if (!name.told_waiting)
            QVL_INFO("OSC: looking up the host " + host + " (" + origin +
                     ") on a thread of its own; what is sent to it is dropped until it is found");
        name.told_waiting = true;
        return;
    }
    const wxString found = name.lookup->address();
    name.lookup.reset();
    if (qvl_oscsenders::read_dotted(found, name.address) && name.address != 0) {
        name.failed = false;
        return;
    }
    name.address = 0;
    name.failed = true;
    name.failed_at = now;
    if (!name.told_missing)
        QVL_ERROR(wxString::Format("OSC: cannot find the host %s (%s): what is sent to it is dropped, and it is looked "
                                   "up again every %lld s; correct the name, or give an IPv4 address a.b.c.d",
                                   host, origin, static_cast<long long>(retry_pause.count())));
    name.told_missing = true;
}
