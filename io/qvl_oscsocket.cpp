/*
 * Waits on two descriptors at once, the UDP socket and an eventfd that serves as the wake signal.
 * run() hands each datagram to the listener on its own thread, from one buffer that the next
 * receive overwrites, so a listener has to copy what it keeps. interrupt() makes the eventfd
 * readable, and as nothing here reads it back, it stays so: a run() that starts later ends at once
 * too.
 */
#include "io/qvl_oscsocket.h"

#include <oscpack/ip/PacketListener.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace {

// The largest datagram UDP can carry (its length field), header included:
// room for every payload, so none is ever cut.
constexpr size_t datagram_room = 65535;

sockaddr_in socket_address(const IpEndpointName& endpoint)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = endpoint.address == IpEndpointName::ANY_ADDRESS
                                  ? htonl(INADDR_ANY)
                                  : htonl(static_cast<uint32_t>(endpoint.address));
    // Endpoints hold address and port in host order, the socket call wants network order. Port 0
    // lets the system choose one.
    address.sin_port = endpoint.port == IpEndpointName::ANY_PORT ? 0 : htons(static_cast<uint16_t>(endpoint.port));
    return address;
}

} // namespace

qvl_oscsocket::qvl_oscsocket(const IpEndpointName& endpoint) : datagram_(datagram_room)
{
    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    const sockaddr_in address = socket_address(endpoint);
    if (socket_ < 0 || wake_ < 0 ||
        ::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // The destructor does not run for an object whose constructor throws, so whichever
        // descriptor did open is closed here.
        close_descriptors();
        throw std::runtime_error("unable to bind udp socket");
    }
}

qvl_oscsocket::~qvl_oscsocket()
{
    close_descriptors();
}

void qvl_oscsocket::close_descriptors()
{
    if (socket_ >= 0)
        ::close(socket_);
    if (wake_ >= 0)
        ::close(wake_);
    socket_ = wake_ = -1;
}

void qvl_oscsocket::run(PacketListener& listener)
{
    pollfd waits[] = {{wake_, POLLIN, 0}, {socket_, POLLIN, 0}};
    for (;;) {
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Looked at before the socket, so that a steady stream of datagrams cannot put off the
        // end.
        if (waits[0].revents != 0)
            return;
        sockaddr_in sender{};
        socklen_t sender_size = sizeof sender;
        // poll() may report a datagram that the kernel then discards, for a bad checksum for
        // instance. A blocking receive would hang there and no longer notice the wake signal.
        const ssize_t size = ::recvfrom(socket_, datagram_.data(), datagram_.size(), MSG_DONTWAIT,
                                        reinterpret_cast<sockaddr*>(&sender), &sender_size);
        // Skips empty datagrams (0) as well as failed receives (-1); the loop simply waits again.
        if (size > 0)
            listener.ProcessPacket(datagram_.data(), static_cast<int>(size),
                                   IpEndpointName(ntohl(sender.sin_addr.s_addr), ntohs(sender.sin_port)));
    }
}

void qvl_oscsocket::interrupt()
{
    // An eventfd takes exactly eight bytes, which it adds to its counter.
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
}
