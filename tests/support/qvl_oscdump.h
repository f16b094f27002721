#pragma once
// The OSC dump tool of the system listening on a free UDP port of this
// machine: every message it hears becomes one line, kept in arrival order.
// It is ready when constructed (a probe message has come through).
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

class qvl_oscdump {
public:
    qvl_oscdump();
    ~qvl_oscdump();
    qvl_oscdump(const qvl_oscdump&) = delete;
    qvl_oscdump& operator=(const qvl_oscdump&) = delete;

    int port() const { return port_; }
    std::vector<std::string> lines() const;
    // Waits up to ten seconds for a line that begins with the text; whether
    // one came.
    bool wait_for_line(const std::string& beginning) const;
    // The lines that came since the previous call, up to a marker sent now
    // through the OSC send tool: what was sent before the call has arrived
    // by the time the marker does.
    std::vector<std::string> lines_before_marker();
    int count_beginning(const std::string& beginning) const;

private:
    // Whether the tool listens on the port (else it has ended).
    bool start(int port);
    void stop();
    void read_lines(int descriptor);

    int port_ = 0;
    pid_t child_ = -1;
    std::thread reader_;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    int markers_ = 0;
};

// A free UDP port of 127.0.0.1 (free when asked).
int qvl_free_udp_port();
// Whether a socket of this network is bound to the UDP port.
bool qvl_udp_port_taken(int port);
// Whether a socket of this process is bound to the UDP port.
bool qvl_udp_port_bound_here(int port);
// Runs a program of the system (found on the path) with the arguments and
// waits for it; its exit status, -1 when it could not run.
int qvl_run_command(const std::vector<std::string>& command);
// Runs the OSC send tool of the system: host, port, address, type tags and
// values as separate arguments; its exit status.
int qvl_oscsend(const std::vector<std::string>& arguments);
// Sends one datagram to 127.0.0.1 from a socket bound to the source address.
void qvl_send_udp(const std::vector<char>& datagram, int port, const char* source = "127.0.0.1");
