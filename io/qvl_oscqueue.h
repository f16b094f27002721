#pragma once
// The OSC manager's queue of received datagrams. Any thread puts whole
// datagrams in; once per frame step the main thread hands their messages
// (the elements of nested bundles in their order) to a handler: at most
// dispatch_limit messages, oldest first, a message counting for as many as
// the handler says it did the work of. The rest waits for the next frame
// step, a datagram cut by the bound going on where it stopped. Messages to
// "/qvl/sync" in the datagrams that came since the last step go ahead of
// all that waits, so that a clock request is answered in the next frame
// step however much waits. What waits is bounded in datagrams and in bytes;
// a datagram beyond either bound is dropped and counted.
//
// The lock is held only to put a datagram in and to take the arrivals out:
// the handler runs without it and may put datagrams in, which it is handed
// in the same step as far as the bound allows.
#include <oscpack/ip/IpEndpointName.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

class qvl_oscqueue {
public:
    // What may wait at most, in datagrams and in bytes.
    static constexpr size_t packet_limit = 4096;
    static constexpr size_t byte_limit = size_t(16) << 20;
    // The messages handed on in one frame step at most.
    static constexpr size_t dispatch_limit = 1024;

    // One message: its bytes (unchecked) and the sender of its datagram. It
    // answers how many messages the one handled counts for (0 counts as 1).
    using handler = std::function<size_t(const char* data, size_t size, const IpEndpointName& sender)>;

    // Any thread. False when a bound refuses the datagram.
    bool push(const char* data, size_t size, const IpEndpointName& sender);
    // Main thread: one frame step's messages to the handler.
    void dispatch(const handler& handle);
    // The datagrams dropped since the last call. Any thread.
    size_t take_dropped();
    // The datagrams handed on as none since the last call because their
    // bundle frame is malformed, and the sender of the last. Main thread.
    size_t take_refused(IpEndpointName& last_sender);
    // Drops everything that waits, without handing it on.
    void clear();

private:
    struct packet {
        std::vector<char> bytes;
        IpEndpointName sender;
        // The messages of it handed on in earlier frame steps.
        size_t next = 0;
        // Its "/qvl/sync" messages went ahead: they are skipped here.
        bool syncs_taken = false;
        // It counts against the bounds (a message copied ahead does not).
        bool counted = true;
    };
    // What a frame step handed on whole, to be taken off the bounds.
    struct freed {
        size_t packets = 0;
        size_t bytes = 0;
    };

    bool take_arrivals();
    void take_syncs(packet& arrival);
    size_t dispatch_from(std::deque<packet>& packets, size_t budget, const handler& handle, freed& done);
    // Calls visit with each message of the datagram while visit answers
    // true; whether it came to the end. A bundle whose frame is malformed
    // holds no message.
    static bool for_each_message(const packet& datagram, const std::function<bool(const char*, size_t)>& visit);
    static bool has_sound_frame(const packet& datagram);
    static bool is_sync(const char* data, size_t size);

    std::mutex mutex_;
    std::deque<packet> arrivals_;
    // Arrivals and what waits together, against the bounds.
    size_t held_packets_ = 0;
    size_t held_bytes_ = 0;
    size_t dropped_ = 0;

    // Main thread only.
    std::deque<packet> syncs_;
    std::deque<packet> waiting_;
    size_t refused_ = 0;
    IpEndpointName last_refused_sender_;
};
