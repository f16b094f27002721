/*
 * Two UDP sockets set up by open feed one receive thread: receive_loop waits in poll, read_waiting
 * drains a ready socket, and handle_datagram answers an ArtPoll or hands DMX data to the handler.
 * Outgoing packets pass through broadcast, which sends from the socket bound to the node's own
 * address. The mutex is held while received datagrams are handled and while start and send_dmx
 * send, so the private senders expect it to be locked already. The order of calls is open, start,
 * stop, and start works again after a stop.
 */
#include "io/qvl_artnetnode.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace {

// The receive thread's wait for datagrams between two looks at its stop flag.
constexpr int receive_wait_ms = 1;
constexpr size_t largest_datagram = 2048;

// Returns a descriptor that the caller must close, or -1 with the system's reason in error.
int bound_socket(in_addr address, std::string& error)
{
    const int socket_id = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket_id < 0) {
        error = std::strerror(errno);
        return -1;
    }
    const int on = 1;
    // Address reuse lets the port be shared with other programs that set it too; without the
    // broadcast option, sendto to a broadcast address is refused.
    setsockopt(socket_id, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    setsockopt(socket_id, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(qvl_artnetpacket::udp_port);
    local.sin_addr = address;
    if (bind(socket_id, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        // The reason is read before close, which may change errno.
        error = std::strerror(errno);
        close(socket_id);
        return -1;
    }
    return socket_id;
}

// The broadcast address of the interface that holds the address; false for
// an interface without broadcast (the loopback).
bool broadcast_of(in_addr address, in_addr& broadcast)
{
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return false;
    bool found = false;
    for (const ifaddrs* entry = interfaces; entry && !found; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !(entry->ifa_flags & IFF_BROADCAST) ||
            !entry->ifa_broadaddr)
            continue;
        if (reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr != address.s_addr)
            continue;
        // Copied by value, because entry points into the list that freeifaddrs releases.
        broadcast = reinterpret_cast<const sockaddr_in*>(entry->ifa_broadaddr)->sin_addr;
        found = true;
    }
    freeifaddrs(interfaces);
    return found;
}

} // namespace

qvl_artnetnode::~qvl_artnetnode()
{
    // The thread must have ended before the descriptors close, or it would go on polling closed
    // ones.
    stop();
    close_sockets();
}

bool qvl_artnetnode::open(const std::string& address, std::string& error)
{
    // Needs a stopped receive thread, whose poll array holds copies of the descriptors.
    close_sockets();
    if (inet_pton(AF_INET, address.c_str(), &own_address_) != 1) {
        error = std::strerror(EADDRNOTAVAIL);
        return false;
    }
    socket_ = bound_socket(own_address_, error);
    if (socket_ < 0)
        return false;
    // The address is in network byte order, so its four bytes are the octets in the order the
    // reply carries them.
    std::memcpy(description_.address.data(), &own_address_, description_.address.size());
    // Stays the target when the interface has no broadcast address. A broadcast socket that cannot
    // be bound does not fail open: its descriptor stays -1 and is not polled.
    broadcast_address_ = own_address_;
    std::string unused;
    if (broadcast_of(own_address_, broadcast_address_))
        broadcast_socket_ = bound_socket(broadcast_address_, unused);
    return true;
}

void qvl_artnetnode::close_sockets()
{
    for (int* socket_id : {&socket_, &broadcast_socket_}) {
        if (*socket_id >= 0)
            close(*socket_id);
        *socket_id = -1;
    }
}

bool qvl_artnetnode::start(dmx_handler handler)
{
    // A second start without a stop returns false and leaves the running handler in place.
    if (socket_ < 0 || thread_.joinable())
        return false;
    handler_ = std::move(handler);
    description_.universe = static_cast<uint8_t>(universe());
    {
        std::lock_guard<std::mutex> lock(mutex_);
        send_poll_reply();
    }
    // Cleared before the thread exists; after an earlier stop it is still true and would end the
    // new loop at once.
    stop_ = false;
    thread_ = std::thread([this] { receive_loop(); });
    return true;
}

void qvl_artnetnode::stop()
{
    if (!thread_.joinable())
        return;
    stop_ = true;
    // Waits for the current poll and any datagrams in hand. The handler must not call stop, since
    // a thread cannot join itself.
    thread_.join();
}

// ---- Receiving ----

void qvl_artnetnode::receive_loop()
{
    std::array<pollfd, 2> sockets{pollfd{socket_, POLLIN, 0}, pollfd{broadcast_socket_, POLLIN, 0}};
    const nfds_t count = broadcast_socket_ >= 0 ? 2 : 1;
    while (!stop_) {
        if (poll(sockets.data(), count, receive_wait_ms) <= 0)
            continue;
        // Locked only after the wait, so an idle node does not hold up send_dmx.
        std::lock_guard<std::mutex> lock(mutex_);
        for (nfds_t i = 0; i < count; ++i) {
            if (sockets[i].revents & POLLIN)
                read_waiting(sockets[i].fd);
        }
    }
}

void qvl_artnetnode::read_waiting(int socket_id)
{
    uint8_t datagram[largest_datagram];
    while (true) {
        sockaddr_in sender{};
        socklen_t sender_size = sizeof sender;
        const ssize_t size = recvfrom(socket_id, datagram, sizeof datagram, MSG_DONTWAIT,
                                      reinterpret_cast<sockaddr*>(&sender), &sender_size);
        // With MSG_DONTWAIT an empty queue gives -1, which ends the loop. An empty datagram gives
        // 0 and is handled like others, as op_code rejects it.
        if (size < 0)
            return;
        handle_datagram(datagram, static_cast<size_t>(size), sender);
    }
}

// The node sends from the socket bound to its address and the Art-Net port.
bool qvl_artnetnode::is_own(const sockaddr_in& sender) const
{
    return sender.sin_addr.s_addr == own_address_.s_addr && sender.sin_port == htons(qvl_artnetpacket::udp_port);
}

// Takes no lock itself: receive_loop already holds the mutex, which is not recursive.
void qvl_artnetnode::handle_datagram(const uint8_t* data, size_t size, const sockaddr_in& sender)
{
    if (is_own(sender))
        return;
    switch (qvl_artnetpacket::op_code(data, size)) {
    case qvl_artnetpacket::op_poll:
        send_poll_reply();
        return;
    case qvl_artnetpacket::op_dmx:
        take_dmx(data, size);
        return;
    default:
        return;
    }
}

void qvl_artnetnode::take_dmx(const uint8_t* data, size_t size)
{
    qvl_artnetpacket::dmx_data dmx;
    // The port address has 15 bits and universe() 8, so data with a net other than 0 does not
    // match: 0x0123 is 291, not universe 35 (0x23).
    if (!qvl_artnetpacket::parse_dmx(data, size, dmx) || dmx.port_address != universe() || !handler_)
        return;
    // parse_dmx admits at most 512 channels, so the copy fits; after 24 received channels the
    // other 488 are 0.
    std::array<uint8_t, qvl_artnetpacket::max_channels> channels{};
    std::copy(dmx.channels.begin(), dmx.channels.end(), channels.begin());
    // Runs with the mutex held, so a handler that called send_dmx would deadlock.
    handler_(channels.data());
}

// ---- Sending ----

void qvl_artnetnode::broadcast(const std::vector<uint8_t>& packet)
{
    if (socket_ < 0)
        return;
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(qvl_artnetpacket::udp_port);
    target.sin_addr = broadcast_address_;
    sendto(socket_, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&target), sizeof target);
}

void qvl_artnetnode::send_poll_reply()
{
    broadcast(qvl_artnetpacket::build_poll_reply(description_));
}

void qvl_artnetnode::send_dmx(int universe, const uint8_t* channels, size_t count)
{
    if (universe < 0 || universe >= qvl_artnetpacket::node_universes)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    broadcast(qvl_artnetpacket::build_dmx(universe, channels, count, ++sequence_));
}
