#pragma once
// A UDP socket bound to a free port of 127.0.0.1, for tests of what the
// program sends.
#include <vector>

class qvl_udp_receiver {
public:
    qvl_udp_receiver();
    // With room for this many bytes of datagrams not yet received (as root
    // beyond the system's bound): for a burst sent in one go.
    explicit qvl_udp_receiver(int buffer_bytes);
    ~qvl_udp_receiver();
    qvl_udp_receiver(const qvl_udp_receiver&) = delete;
    qvl_udp_receiver& operator=(const qvl_udp_receiver&) = delete;

    int port() const { return port_; }
    // The next datagram, or nothing after the timeout.
    std::vector<char> receive(int timeout_ms);

private:
    int socket_ = -1;
    int port_ = 0;
};
