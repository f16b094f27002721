#pragma once
// Two network namespaces of this machine joined by a veth pair, the lower
// end 198.18.1.10/24 and the higher 198.18.1.20/24 (broadcast 198.18.1.255),
// each with its loopback up and multicast (224.0.0.0/4) routed over the
// link: two machines on one network for a test. Made
// through the system's ip tool; the namespaces (and the link with them) go
// when the object goes, and those an earlier run of a test process that no
// longer lives left behind go when the next object is made. Needs root.
#include <string>
#include <vector>

class qvl_netns_pair {
public:
    enum machine { lower, higher };

    qvl_netns_pair();
    ~qvl_netns_pair();
    qvl_netns_pair(const qvl_netns_pair&) = delete;
    qvl_netns_pair& operator=(const qvl_netns_pair&) = delete;

    // Empty when the pair can be made here, else why not.
    static std::string unavailable();
    bool ready() const { return ready_; }

    static const char* address(machine which);
    static const char* broadcast_address();
    // Moves the calling thread into the machine's namespace (in a child
    // process before it starts the program); whether it moved.
    bool enter(machine which) const;
    // The command line that runs a program on the machine.
    std::vector<std::string> run_on(machine which, const std::vector<std::string>& command) const;
    // Makes the address, of the pair's network, a machine that never
    // answers: the lower machine sends its frames onto the link, where no
    // one takes them. Whether it could.
    bool add_silent_host(const std::string& address) const;

private:
    static void remove_leftovers();
    const std::string& name(machine which) const { return which == lower ? lower_name_ : higher_name_; }

    std::string lower_name_;
    std::string higher_name_;
    std::string lower_link_;
    bool ready_ = false;
};

// Moves the calling thread onto a machine of the pair for its life (sockets
// it opens meanwhile, and threads it starts, stay there) and then back to
// the namespace it came from.
class qvl_netns_visit {
public:
    qvl_netns_visit(const qvl_netns_pair& machines, qvl_netns_pair::machine which);
    ~qvl_netns_visit();
    qvl_netns_visit(const qvl_netns_visit&) = delete;
    qvl_netns_visit& operator=(const qvl_netns_visit&) = delete;

    bool entered() const { return entered_; }

private:
    int home_ = -1;
    bool entered_ = false;
};

// Whether the calling thread runs on a machine of a pair (in another network
// namespace than the one the test process started in).
bool qvl_netns_entered();

// A fresh pair with the calling thread on its lower machine while the
// object lives: the program a test starts meanwhile runs there.
class qvl_on_lower_machine {
public:
    qvl_on_lower_machine() : visit_(machines_, qvl_netns_pair::lower) {}

    // Whether the thread is there.
    bool entered() const { return machines_.ready() && visit_.entered(); }
    const qvl_netns_pair& machines() const { return machines_; }

private:
    qvl_netns_pair machines_;
    qvl_netns_visit visit_;
};

// A counter of the UDP table of the calling thread's network namespace
// (e.g. "InDatagrams", "OutDatagrams"); -1 when there is none.
long qvl_udp_statistic(const std::string& name);
