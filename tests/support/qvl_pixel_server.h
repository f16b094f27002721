#pragma once
// A TCP pixel server on an address of this machine (127.0.0.1 by default,
// a free port unless one is asked for), run on its own thread: it accepts
// one connection at a time, sends it the greeting and keeps every byte that
// arrives. It can stop reading (its receive buffer is small, so a sender
// soon waits), close the connection, or send its greeting in part.
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class qvl_pixel_server {
public:
    explicit qvl_pixel_server(std::vector<uint8_t> greeting, int port = 0, const std::string& address = "127.0.0.1");
    ~qvl_pixel_server();
    qvl_pixel_server(const qvl_pixel_server&) = delete;
    qvl_pixel_server& operator=(const qvl_pixel_server&) = delete;

    // Whether the port could be taken.
    bool listening() const { return listener_ >= 0; }
    int port() const { return port_; }

    // From now on nothing is read from the connections.
    void stop_reading();
    // Closes the connection there is; later ones are accepted again.
    void close_connection();

    // Connections accepted so far.
    int connections() const;
    // The bytes received on all connections, in order.
    std::vector<uint8_t> received() const;
    size_t received_count() const;
    // Whether the client closed the current connection (or there is none
    // after one was open).
    bool peer_closed() const;

private:
    void serve();
    void accept_connection();
    void read_connection();
    void drop_connection();

    std::vector<uint8_t> greeting_;
    int listener_ = -1;
    int port_ = 0;
    int connection_ = -1;
    int connection_count_ = 0;
    bool reading_ = true;
    bool closed_by_peer_ = false;
    bool close_wanted_ = false;
    bool stopping_ = false;
    std::vector<uint8_t> received_;
    mutable std::mutex mutex_;
    std::thread thread_;
};
