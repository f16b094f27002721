/*
 * Binds a loopback UDP socket at construction and then hands out its datagrams one call at a time.
 * The port is known before the first receive, so a sender can be pointed at it, and the kernel
 * queues what arrives between calls.
 */
#include "tests/support/qvl_udp_receiver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

qvl_udp_receiver::qvl_udp_receiver()
{
    socket_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    // The port stays 0, so bind picks a free one that getsockname reads back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
}

qvl_udp_receiver::qvl_udp_receiver(int buffer_bytes) : qvl_udp_receiver()
{
    if (::setsockopt(socket_, SOL_SOCKET, SO_RCVBUFFORCE, &buffer_bytes, sizeof buffer_bytes) != 0)
        ::setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &buffer_bytes, sizeof buffer_bytes);
}

qvl_udp_receiver::~qvl_udp_receiver()
{
    ::close(socket_);
}

std::vector<char> qvl_udp_receiver::receive(int timeout_ms)
{
    pollfd waiting{socket_, POLLIN, 0};
    if (::poll(&waiting, 1, timeout_ms) <= 0)
        return {};
    // Larger than any UDP payload, so no datagram is cut short.
    std::vector<char> packet(65536);
    const ssize_t size = ::recv(socket_, packet.data(), packet.size(), 0);
    packet.resize(size > 0 ? static_cast<size_t>(size) : 0);
    return packet;
}
