/*
 * Holds received datagrams between the threads that push them and the one that dispatches them. A
 * datagram goes from arrivals_, which the mutex guards, to waiting_ or, for clock requests, to
 * syncs_; dispatch then hands the messages of both to the handler within a budget. What the budget
 * leaves over stays in place for the next dispatch. The held counts cover a datagram from push
 * until the end of the dispatch that finished it, so the limits bound the waiting ones too.
 */
#include "io/qvl_oscqueue.h"

#include "io/qvl_oscpacketcheck.h"

#include <oscpack/osc/OscReceivedElements.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// The address of a clock request with the zero byte that ends it.
constexpr char sync_address[] = "/qvl/sync";
// Ten bytes, the zero included, so that a longer address with the same beginning does not match.
constexpr size_t sync_address_bytes = sizeof sync_address;

using message_visit = std::function<bool(const char*, size_t)>;

// Visits nested bundles depth first, in the order of their elements. False means that the visit
// asked to stop, and it ends the walk on every level.
bool walk_bundle(const osc::ReceivedBundle& bundle, const message_visit& visit)
{
    for (auto element = bundle.ElementsBegin(); element != bundle.ElementsEnd(); ++element) {
        if (element->IsBundle() ? !walk_bundle(osc::ReceivedBundle(*element), visit)
                                : !visit(element->Contents(), static_cast<size_t>(element->Size())))
            return false;
    }
    return true;
}

} // namespace

bool qvl_oscqueue::push(const char* data, size_t size, const IpEndpointName& sender)
{
    // The bytes are copied before the lock is taken, which keeps the locked part short.
    packet arrival{std::vector<char>(data, data + size), sender};
    std::lock_guard<std::mutex> lock(mutex_);
    if (held_packets_ >= packet_limit || held_bytes_ + size > byte_limit) {
        ++dropped_;
        return false;
    }
    ++held_packets_;
    held_bytes_ += size;
    arrivals_.push_back(std::move(arrival));
    return true;
}

void qvl_oscqueue::dispatch(const handler& handle)
{
    // The handler runs without the lock, so it may push messages itself; the loop takes those up
    // in the same call while budget is left.
    size_t budget = dispatch_limit;
    freed done;
    take_arrivals();
    do {
        // One message can count for more than what is left: with a budget of 3 and a count of 10,
        // the smaller value 3 is taken off, where 10 would wrap the unsigned budget.
        budget -= std::min(budget, dispatch_from(syncs_, budget, handle, done));
        budget -= std::min(budget, dispatch_from(waiting_, budget, handle, done));
    } while (budget > 0 && take_arrivals());
    std::lock_guard<std::mutex> lock(mutex_);
    held_packets_ -= done.packets;
    held_bytes_ -= done.bytes;
}

// Takes no lock, as dispatch writes these fields without one: call it on the dispatching thread.
size_t qvl_oscqueue::take_refused(IpEndpointName& last_sender)
{
    last_sender = last_refused_sender_;
    return std::exchange(refused_, 0);
}

size_t qvl_oscqueue::take_dropped()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(dropped_, 0);
}

// Dispatch works on syncs_ and waiting_ outside the lock, so this must not run at the same time as
// a dispatch.
void qvl_oscqueue::clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    arrivals_.clear();
    syncs_.clear();
    waiting_.clear();
    held_packets_ = 0;
    held_bytes_ = 0;
}

// Whether any came.
bool qvl_oscqueue::take_arrivals()
{
    std::deque<packet> arrived;
    {
        // The swap takes everything in one short step; sorting out the clock requests then no
        // longer holds up the pushing threads.
        std::lock_guard<std::mutex> lock(mutex_);
        arrived.swap(arrivals_);
    }
    for (packet& arrival : arrived) {
        take_syncs(arrival);
        if (!arrival.bytes.empty())
            waiting_.push_back(std::move(arrival));
    }
    return !arrived.empty();
}

// A datagram that is one clock request goes ahead whole (it is left empty);
// the clock requests of a bundle go ahead as copies.
void qvl_oscqueue::take_syncs(packet& arrival)
{
    const std::vector<char>& bytes = arrival.bytes;
    // A cheap search through the raw bytes spares most traffic the walk. A match may lie inside an
    // argument, so is_sync still decides for each message.
    if (std::search(bytes.begin(), bytes.end(), sync_address, sync_address + sync_address_bytes) == bytes.end())
        return;
    if (!qvl_oscpacketcheck::is_bundle(bytes.data(), bytes.size())) {
        if (is_sync(bytes.data(), bytes.size())) {
            syncs_.push_back(std::move(arrival));
            arrival.bytes.clear();
        }
        return;
    }
    for_each_message(arrival, [&](const char* data, size_t size) {
        // The copy is marked as not counted, because the bundle it came from still carries the
        // counted bytes; otherwise they would be taken off twice.
        if (is_sync(data, size))
            syncs_.push_back({std::vector<char>(data, data + size), arrival.sender, 0, false, false});
        return true;
    });
    // Tells dispatch_from to pass over the clock requests left in the bundle, which would
    // otherwise run a second time.
    arrival.syncs_taken = true;
}

// How many messages the ones it handed on count for.
size_t qvl_oscqueue::dispatch_from(std::deque<packet>& packets, size_t budget, const handler& handle, freed& done)
{
    size_t used = 0;
    while (!packets.empty() && used < budget) {
        packet& datagram = packets.front();
        // Checked only before the first message, so that a bundle spread over several dispatches
        // is not examined here again. A refused one yields no messages below and is removed as
        // finished.
        if (datagram.next == 0 && !has_sound_frame(datagram)) {
            ++refused_;
            last_refused_sender_ = datagram.sender;
        }
        size_t index = 0;
        const bool finished = for_each_message(datagram, [&](const char* data, size_t size) {
            // Passes over what an earlier dispatch handled. With five messages and a budget of 3,
            // the first call stops at the fourth and stores 3 in next; the next call skips three
            // and goes on with the fourth.
            if (index < datagram.next) {
                ++index;
                return true;
            }
            if (used >= budget)
                return false;
            ++index;
            // A message for which the handler returns 0 still costs one, so each handled message
            // uses up budget. Clock requests that are passed over cost nothing but do advance the
            // index.
            if (!(datagram.syncs_taken && is_sync(data, size)))
                used += std::max<size_t>(1, handle(data, size, datagram.sender));
            return true;
        });
        datagram.next = index;
        if (!finished)
            break;
        if (datagram.counted) {
            ++done.packets;
            done.bytes += datagram.bytes.size();
        }
        packets.pop_front();
    }
    return used;
}

bool qvl_oscqueue::has_sound_frame(const packet& datagram)
{
    const char* data = datagram.bytes.data();
    const size_t size = datagram.bytes.size();
    return !qvl_oscpacketcheck::is_bundle(data, size) || qvl_oscpacketcheck::is_well_formed_bundle(data, size);
}

bool qvl_oscqueue::for_each_message(const packet& datagram, const message_visit& visit)
{
    const char* data = datagram.bytes.data();
    const size_t size = datagram.bytes.size();
    if (!qvl_oscpacketcheck::is_bundle(data, size))
        return visit(data, size);
    // True means finished, so the caller removes the refused bundle instead of keeping it at the
    // front.
    if (!has_sound_frame(datagram))
        return true;
    try {
        return walk_bundle(osc::ReceivedBundle(osc::ReceivedPacket(data, static_cast<osc::osc_bundle_element_size_t>(size))),
                           visit);
    } catch (...) {
        return true; // a frame the reader does not take after all
    }
}

bool qvl_oscqueue::is_sync(const char* data, size_t size)
{
    return size >= sync_address_bytes && std::memcmp(data, sync_address, sync_address_bytes) == 0;
}
