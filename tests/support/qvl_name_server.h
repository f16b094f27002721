#pragma once
// A name server of a test, on UDP port 53 of an address of the calling
// thread's network namespace (one the test made, where the port is free),
// answering on a thread of its own: names it was given with their IPv4
// address, names it refuses with "no such name", and never the others, as a
// name server that is down. It counts the questions about each name.
//
// qvl_ask_name_server moves the calling process into a mount namespace of
// its own in which /etc/resolv.conf names the server (a file written into
// the folder): the C library's lookups of the process ask it. Needs root,
// and a process of one thread (a forked child).
#include <cstddef>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

// A lookup waits this many seconds for the server's answer, and asks once.
constexpr int qvl_name_server_timeout_s = 10;

bool qvl_ask_name_server(const std::string& address, const std::string& folder);

class qvl_name_server {
public:
    qvl_name_server(const std::string& address, std::map<std::string, std::string> known,
                    std::set<std::string> refused);
    ~qvl_name_server();
    qvl_name_server(const qvl_name_server&) = delete;
    qvl_name_server& operator=(const qvl_name_server&) = delete;

    bool ready() const { return socket_ >= 0; }
    // The questions about the name so far.
    size_t questions(const std::string& name) const;

private:
    void serve();
    // The answer to the query, empty for none.
    std::string answer(const std::string& query, const std::string& name) const;

    const std::map<std::string, std::string> known_;
    const std::set<std::string> refused_;
    int socket_ = -1;
    int stop_pipe_[2] = {-1, -1};
    mutable std::mutex mutex_;
    std::map<std::string, size_t> questions_;
    std::thread thread_;
};
