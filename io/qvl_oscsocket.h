#pragma once
// The OSC manager's listening UDP socket: hands every datagram whole (up to
// the largest a UDP datagram can be) with its sender to a packet listener,
// until another thread interrupts the wait.
#include <oscpack/ip/IpEndpointName.h>

#include <vector>

class PacketListener;

class qvl_oscsocket {
public:
    // Binds the endpoint; throws std::runtime_error when it cannot.
    explicit qvl_oscsocket(const IpEndpointName& endpoint);
    ~qvl_oscsocket();
    qvl_oscsocket(const qvl_oscsocket&) = delete;
    qvl_oscsocket& operator=(const qvl_oscsocket&) = delete;

    // Receives until interrupted (also when interrupted before it began).
    void run(PacketListener& listener);
    // Any thread.
    void interrupt();

private:
    void close_descriptors();

    int socket_ = -1;
    int wake_ = -1;
    std::vector<char> datagram_;
};
