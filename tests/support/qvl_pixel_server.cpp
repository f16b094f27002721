/*
 * Accepts one TCP client at a time on a background thread, sends it fixed bytes and gathers what
 * it sends back. While that thread runs, it alone changes the connection; callers leave their
 * orders as flags under mutex_ and read the results under the same mutex. The loop looks at the
 * flags between waits of at most 20 ms, so an order to close takes effect after a short delay. The
 * destructor joins the thread before it closes what is left.
 */
#include "tests/support/qvl_pixel_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {

// How long the server thread waits for the network before it looks at its
// orders again.
const int pixel_server_poll_ms = 20;
// The receive buffer of a server that stops reading: the least the system
// gives.
const int pixel_server_small_buffer = 1;
const size_t pixel_server_chunk = 65536;

} // namespace

qvl_pixel_server::qvl_pixel_server(std::vector<uint8_t> greeting, int port, const std::string& address)
    : greeting_(std::move(greeting))
{
    // SOCK_CLOEXEC keeps programs that the test executes from inheriting the listener and holding
    // the port.
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address.c_str(), &where.sin_addr);
    socklen_t length = sizeof where;
    // With port 0 the system picks a free port; getsockname() writes it back into where, so port_
    // holds the real number.
    if (bind(listener_, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 || listen(listener_, 4) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&where), &length) != 0) {
        close(listener_);
        listener_ = -1;
        return;
    }
    port_ = ntohs(where.sin_port);
    thread_ = std::thread([this] { serve(); });
}

qvl_pixel_server::~qvl_pixel_server()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The lock ends with this block, before the join: serve() needs the mutex to see the flag,
        // and holding it would deadlock.
        stopping_ = true;
    }
    if (thread_.joinable())
        thread_.join();
    drop_connection();
    if (listener_ >= 0)
        close(listener_);
}

void qvl_pixel_server::stop_reading()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // An open connection stays open; its bytes wait in the kernel's buffers until those fill and
    // the sender stalls.
    reading_ = false;
    // Connections accepted from now on get the small buffer from the start.
    setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &pixel_server_small_buffer, sizeof pixel_server_small_buffer);
}

void qvl_pixel_server::close_connection()
{
    std::unique_lock<std::mutex> lock(mutex_);
    close_wanted_ = true;
    // Closed on the server's thread; the caller goes on once it is.
    while (close_wanted_ && !stopping_) {
        // Unlocked while sleeping, since serve() needs the mutex to carry out the order and clear
        // the flag.
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(pixel_server_poll_ms));
        lock.lock();
    }
}

int qvl_pixel_server::connections() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return connection_count_;
}

std::vector<uint8_t> qvl_pixel_server::received() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

size_t qvl_pixel_server::received_count() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return received_.size();
}

bool qvl_pixel_server::peer_closed() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return closed_by_peer_;
}

void qvl_pixel_server::serve()
{
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_)
                return;
            if (close_wanted_) {
                drop_connection();
                close_wanted_ = false;
            }
        }
        // While a client is connected the listener is not polled, so a second client waits in the
        // listen queue.
        pollfd wanted{connection_ >= 0 ? connection_ : listener_, POLLIN, 0};
        bool read_now = true;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            read_now = connection_ < 0 || reading_;
        }
        if (!read_now) {
            // Sleeps instead of polling: unread bytes would make poll() return at once and the
            // loop would spin.
            std::this_thread::sleep_for(std::chrono::milliseconds(pixel_server_poll_ms));
            continue;
        }
        if (poll(&wanted, 1, pixel_server_poll_ms) <= 0)
            continue;
        if (connection_ < 0)
            accept_connection();
        else
            read_connection();
    }
}

void qvl_pixel_server::accept_connection()
{
    const int accepted = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (accepted < 0)
        return;
    bool reading = true;
    {
        // Counted before the greeting, which tells the client that it is
        // connected.
        std::lock_guard<std::mutex> lock(mutex_);
        // Taken under the lock together with the new connection. A client queued before
        // stop_reading() has not inherited the listener's small buffer, so it is set on the
        // accepted socket below.
        reading = reading_;
        connection_ = accepted;
        ++connection_count_;
        closed_by_peer_ = false;
    }
    if (!reading)
        setsockopt(accepted, SOL_SOCKET, SO_RCVBUF, &pixel_server_small_buffer, sizeof pixel_server_small_buffer);
    if (!greeting_.empty())
        send(accepted, greeting_.data(), greeting_.size(), MSG_NOSIGNAL);
}

void qvl_pixel_server::read_connection()
{
    std::vector<uint8_t> chunk(pixel_server_chunk);
    // Received outside the lock so that callers are not held up. A count of 0 (the client closed)
    // and -1 (an error) both end the connection.
    const ssize_t count = recv(connection_, chunk.data(), chunk.size(), 0);
    std::lock_guard<std::mutex> lock(mutex_);
    if (count <= 0) {
        drop_connection();
        closed_by_peer_ = true;
        return;
    }
    received_.insert(received_.end(), chunk.begin(), chunk.begin() + count);
}

void qvl_pixel_server::drop_connection()
{
    if (connection_ < 0)
        return;
    close(connection_);
    // Back at -1, serve() polls the listener again, and a second call does nothing.
    connection_ = -1;
}
