#pragma once
// The Art-Net node of the DMX device: one output port on one IPv4 network
// interface. It listens on UDP port 6454 of the interface's address and of
// its broadcast address, answers every ArtPoll (and announces itself at the
// start) with an ArtPollReply, takes the ArtDmx data of its universe on a
// receive thread of its own and broadcasts ArtDmx universes for the main
// thread. Its own datagrams coming back (from its address and port) are
// dropped; those of other programs on the same machine are not. One lock
// covers the sockets, so reading and sending never interleave.
#include "io/qvl_artnetpacket.h"

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class qvl_artnetnode {
public:
    // Gets the 512 channels of each universe the node takes (channels
    // beyond the received length are 0); runs on the receive thread.
    using dmx_handler = std::function<void(const uint8_t* channels)>;

    qvl_artnetnode() = default;
    ~qvl_artnetnode();
    qvl_artnetnode(const qvl_artnetnode&) = delete;
    qvl_artnetnode& operator=(const qvl_artnetnode&) = delete;

    // Binds to the interface of the address (dotted IPv4 text); false with
    // the reason in error.
    bool open(const std::string& address, std::string& error);
    void set_short_name(const std::string& name) { description_.short_name = name; }
    void set_long_name(const std::string& name) { description_.long_name = name; }
    void set_sub_net(int sub_net) { sub_net_ = sub_net & 0x0F; }
    // The universe of the output port within the sub-net (low 8 bits used).
    void set_port(int port) { port_ = port & 0xFF; }
    // The universe whose data the node takes, and which it announces:
    // sub-net x 16 + port, its low 8 bits.
    int universe() const { return (sub_net_ * qvl_artnetpacket::universes_per_sub_net + port_) & 0xFF; }
    // Announces the node with its universe and starts the receive thread;
    // false when the node is not open.
    bool start(dmx_handler handler);
    void stop();

    // Broadcasts channels as an ArtDmx datagram of the universe, 0 to 255;
    // another universe is not sent (cut to 8 bits it would land on one of
    // those).
    void send_dmx(int universe, const uint8_t* channels, size_t count);

    // One received datagram from the sender's address and port.
    void handle_datagram(const uint8_t* data, size_t size, const sockaddr_in& sender);

private:
    bool is_own(const sockaddr_in& sender) const;
    void take_dmx(const uint8_t* data, size_t size);
    void receive_loop();
    void read_waiting(int socket);
    void send_poll_reply();
    void broadcast(const std::vector<uint8_t>& packet);
    void close_sockets();

    std::mutex mutex_;
    int socket_ = -1;           // bound to the interface's address
    int broadcast_socket_ = -1; // bound to its broadcast address, when it has one
    in_addr own_address_{};
    in_addr broadcast_address_{};
    qvl_artnetpacket::node_description description_;
    int sub_net_ = 0;
    int port_ = 0;
    uint8_t sequence_ = 0;
    dmx_handler handler_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
