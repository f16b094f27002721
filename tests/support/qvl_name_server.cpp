/*
 * Answers DNS questions over UDP with IPv4 addresses from a map, and can point the process's
 * resolver at such a server. The constructor binds the socket and starts a thread in serve(),
 * which reads a query, counts its name and sends what answer() builds. The destructor wakes that
 * thread through a pipe and joins it. The counts are shared with the test's thread under the
 * mutex, while known_ and refused_ are filled before the thread starts and answer() reads them
 * without it.
 */
#include "tests/support/qvl_name_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

namespace {

constexpr uint16_t dns_port = 53;
constexpr size_t header_bytes = 12;
constexpr size_t largest_query = 512;
// Header flags of an answer: a response to a recursive query, recursion
// available, and its code.
constexpr uint16_t answer_flags = 0x8180;
constexpr uint16_t no_such_name = 3;
constexpr uint16_t type_a = 1;
constexpr uint16_t class_in = 1;
// The answer's name points at the question's, right after the header.
constexpr uint16_t name_pointer = 0xC000 | header_bytes;
constexpr uint32_t answer_ttl_s = 60;

// DNS numbers go high byte first: 0x8180 becomes 0x81, 0x80.
void put16(std::string& bytes, uint16_t value)
{
    bytes += static_cast<char>(value >> 8);
    bytes += static_cast<char>(value & 0xFF);
}

void put32(std::string& bytes, uint32_t value)
{
    put16(bytes, static_cast<uint16_t>(value >> 16));
    put16(bytes, static_cast<uint16_t>(value & 0xFFFF));
}

// The question's name as dotted text and where the question ends (after
// its type and class); none when the query does not read.
bool read_question(const std::string& query, std::string& name, size_t& end)
{
    // A name is a run of labels, each a length byte and its characters, ended by a zero byte. For
    // "a.test" the position goes from 12 to 14 to 19, where the zero stands, and the question ends
    // at 19 + 1 + 4 = 24.
    size_t at = header_bytes;
    while (at < query.size() && query[at] != 0) {
        const size_t length = static_cast<unsigned char>(query[at]);
        // A label must leave at least one byte after it for the next length or the final zero.
        if (at + 1 + length >= query.size())
            return false;
        name += (name.empty() ? "" : ".") + query.substr(at + 1, length);
        at += 1 + length;
    }
    end = at + 1 + 4;
    // The first test also turns away queries too short to hold a header and a name.
    return at < query.size() && end <= query.size();
}

} // namespace

bool qvl_ask_name_server(const std::string& address, const std::string& folder)
{
    const std::string file = folder + "/resolv.conf";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is mounted.
    std::ofstream(file) << "nameserver " << address << "\noptions timeout:" << qvl_name_server_timeout_s
                        << " attempts:1\n";
    // The new mount namespace comes first and is then made private, so that the bind mount does
    // not spread to the rest of the machine. Each step needs the privilege to mount; without it
    // the result is false.
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount(file.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0;
}

qvl_name_server::qvl_name_server(const std::string& address, std::map<std::string, std::string> known,
                                 std::set<std::string> refused)
    : known_(std::move(known)), refused_(std::move(refused))
{
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(dns_port);
    if (::inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1 || ::pipe2(stop_pipe_, O_CLOEXEC) != 0)
        return;
    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket_ >= 0 && ::bind(socket_, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0) {
        ::close(socket_);
        // Marks that nothing listens, so no thread starts and the destructor does not close the
        // descriptor again.
        socket_ = -1;
    }
    // The socket is bound by now, so a query sent right after construction waits in it even if the
    // thread has yet to poll.
    if (socket_ >= 0)
        thread_ = std::thread([this] { serve(); });
}

qvl_name_server::~qvl_name_server()
{
    if (thread_.joinable()) {
        const char stop = 0;
        (void)::write(stop_pipe_[1], &stop, 1);
        // The thread must be gone before the descriptors it polls are closed.
        thread_.join();
    }
    for (const int descriptor : {socket_, stop_pipe_[0], stop_pipe_[1]})
        if (descriptor >= 0)
            ::close(descriptor);
}

size_t qvl_name_server::questions(const std::string& name) const
{
    const std::lock_guard<std::mutex> hold(mutex_);
    const auto asked = questions_.find(name);
    return asked == questions_.end() ? 0 : asked->second;
}

void qvl_name_server::serve()
{
    pollfd watched[2] = {{socket_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    while (::poll(watched, 2, -1) > 0 && !(watched[1].revents & POLLIN)) {
        char buffer[largest_query];
        sockaddr_in sender{};
        socklen_t sender_size = sizeof sender;
        const ssize_t got =
            ::recvfrom(socket_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&sender), &sender_size);
        std::string name;
        size_t end = 0;
        // A failed receive becomes an empty query, which read_question() rejects.
        const std::string query(buffer, got > 0 ? static_cast<size_t>(got) : 0);
        if (!read_question(query, name, end))
            continue;
        {
            const std::lock_guard<std::mutex> hold(mutex_);
            // Counted before the reply is sent, and also for names that get none, so a client that
            // has its answer finds its question counted.
            ++questions_[name];
        }
        // Only the header and the question are passed on; records a client adds after them are cut
        // off.
        const std::string reply = answer(query.substr(0, end), name);
        if (!reply.empty())
            ::sendto(socket_, reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&sender), sender_size);
    }
}

std::string qvl_name_server::answer(const std::string& query, const std::string& name) const
{
    const auto known = known_.find(name);
    const bool refused = refused_.count(name) > 0;
    // A name in neither list gets silence, so the client runs into its timeout, whereas a refused
    // name gets an answer at once.
    if (known == known_.end() && !refused)
        return "";
    in_addr address{};
    // A known name whose text is no IPv4 address is answered like a refused one.
    const bool answered = known != known_.end() && ::inet_pton(AF_INET, known->second.c_str(), &address) == 1;
    // The client matches the reply by the query's identifier, its first two bytes.
    std::string reply = query.substr(0, 2);
    // Without an address the flags become 0x8180 | 3 = 0x8183.
    put16(reply, static_cast<uint16_t>(answer_flags | (answered ? 0 : no_such_name)));
    put16(reply, 1);
    put16(reply, answered ? 1 : 0);
    // Covers the last two counts of the header, authority and additional records, and completes
    // its 12 bytes.
    put32(reply, 0);
    reply += query.substr(header_bytes);
    if (answered) {
        // The pointer is 0xC00C: the two top bits mark it as a pointer, and the rest is the offset
        // 12.
        put16(reply, name_pointer);
        put16(reply, type_a);
        put16(reply, class_in);
        put32(reply, answer_ttl_s);
        put16(reply, sizeof address);
        // inet_pton() already left the address in network order, so its bytes are appended as they
        // are.
        reply.append(reinterpret_cast<const char*>(&address), sizeof address);
    }
    return reply;
}
