// Requests of any content to the network streams' RTSP server, as any machine
// that reaches its port may send them: the server runs as the program makes
// it (its client connections of this program's kind) in a network namespace
// of this process's own, so that its port is no other program's. Each input
// goes over a fresh connection of 127.0.0.1, which is closed for writing;
// the answer is read until the server closes the connection.
#include "fuzz/qvl_fuzz_environment.h"
#include "keystone/qvl_rtsp_scheduler_thread.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

const uint16_t fuzz_rtsp_port = 9000;
// How long the server may take to listen, and to answer and close.
const auto fuzz_rtsp_wait = std::chrono::seconds(10);
const int fuzz_rtsp_poll_ms = 100;

// A network namespace of this process with its loopback interface up.
void enter_own_network()
{
    if (unshare(CLONE_NEWNET) != 0)
        std::abort();
    const int control = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    if (control < 0 || ioctl(control, SIOCGIFFLAGS, &request) != 0)
        std::abort();
    request.ifr_flags |= IFF_UP;
    if (ioctl(control, SIOCSIFFLAGS, &request) != 0)
        std::abort();
    close(control);
}

// A connection to the server; -1 while it does not listen.
int connect_to_server()
{
    const int connection = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(fuzz_rtsp_port);
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(connection, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0)
        return connection;
    close(connection);
    return -1;
}

bool set_up()
{
    enter_own_network();
    qvl_fuzz_environment();
    c_rtsp_scheduler_thread::create_rtsp_server();
    if (!c_rtsp_scheduler_thread::server())
        std::abort();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = set_up();
    static_cast<void>(ready);
    int connection = -1;
    const auto give_up = std::chrono::steady_clock::now() + fuzz_rtsp_wait;
    while ((connection = connect_to_server()) < 0) {
        if (std::chrono::steady_clock::now() > give_up)
            std::abort();
        std::this_thread::sleep_for(std::chrono::milliseconds(fuzz_rtsp_poll_ms));
    }
    if (size > 0)
        send(connection, data, size, MSG_NOSIGNAL);
    shutdown(connection, SHUT_WR);
    char answer[4096];
    pollfd readable{connection, POLLIN, 0};
    while (std::chrono::steady_clock::now() < give_up && poll(&readable, 1, fuzz_rtsp_poll_ms) >= 0) {
        if ((readable.revents & (POLLIN | POLLHUP | POLLERR)) == 0)
            continue;
        if (recv(connection, answer, sizeof answer, 0) <= 0)
            break;
    }
    close(connection);
    return 0;
}
