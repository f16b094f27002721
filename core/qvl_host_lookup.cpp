/*
 * Resolves a host name on a thread of its own, so the caller never waits for the network and can
 * poll done() before it reads address(). Numeric addresses are answered at once, without a thread.
 */
#include "core/qvl_host_lookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <mutex>
#include <string>
#include <thread>

// Owned jointly by the lookup and its thread, so it outlives whichever ends first. The lock covers
// both other fields.
struct qvl_host_lookup::answer {
    mutable std::mutex lock;
    bool done = false;
    std::string address;
};

namespace {

// The host's first IPv4 address as dotted text; empty when it has none.
std::string first_ipv4_address(const std::string& host)
{
    addrinfo wanted{};
    wanted.ai_family = AF_INET;
    wanted.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &wanted, &found) != 0 || !found)
        return std::string();
    char text[INET_ADDRSTRLEN] = {};
    // The cast holds because only AF_INET results were asked for.
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof text);
    freeaddrinfo(found);
    return text;
}

} // namespace

bool qvl_host_lookup::is_address(const wxString& host)
{
    in_addr numeric{};
    return inet_pton(AF_INET, host.utf8_string().c_str(), &numeric) == 1;
}

qvl_host_lookup::qvl_host_lookup(const wxString& host) : shared(std::make_shared<answer>())
{
    const std::string name = host.utf8_string();
    if (is_address(host)) {
        // No lock is needed here, as no other thread has the answer yet.
        shared->address = name;
        shared->done = true;
        return;
    }
    std::thread([name, result = shared] {
        // Resolved before taking the lock; otherwise done() would block for the whole lookup.
        const std::string address = first_ipv4_address(name);
        const std::lock_guard<std::mutex> hold(result->lock);
        result->address = address;
        result->done = true;
    }).detach();
}

qvl_host_lookup::~qvl_host_lookup() = default;

bool qvl_host_lookup::done() const
{
    const std::lock_guard<std::mutex> hold(shared->lock);
    return shared->done;
}

wxString qvl_host_lookup::address() const
{
    // Empty both before the lookup is done and after it failed; done() tells the two apart.
    const std::lock_guard<std::mutex> hold(shared->lock);
    return wxString::FromUTF8(shared->address);
}
