/*
 * Builds two network namespaces joined by a veth link through the ip tool, and moves threads into
 * them with setns. The constructor first clears what ended processes left, then runs its commands
 * as one chain in which the first failure leaves the pair not ready. The names carry the process
 * id, which keeps test processes running side by side apart and tells the cleanup who owned a
 * namespace. A visit holds a descriptor of the namespace it came from, its way back.
 */
#include "tests/support/qvl_netns.h"

#include "tests/support/qvl_oscdump.h"

#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

namespace {

// Where the ip tool keeps the namespaces it names.
const char* const netns_folder = "/run/netns";
// Namespace names: the prefix, the test process's id, the end.
const std::string netns_prefix = "qvlosc-";

std::string netns_name(pid_t owner, const char* end)
{
    return netns_prefix + std::to_string(owner) + "-" + end;
}

// The owner's process id of a name made by netns_name, 0 for another name.
pid_t netns_owner(const std::string& name)
{
    if (name.compare(0, netns_prefix.size(), netns_prefix) != 0)
        return 0;
    try {
        // The number is read up to the first character that is no digit: "qvlosc-4711-lower" gives
        // 4711. Without a number stol throws, and the name counts as another's.
        return static_cast<pid_t>(std::stol(name.substr(netns_prefix.size())));
    } catch (const std::exception&) {
        return 0;
    }
}

// The network namespace of the file (/proc/.../ns/net), as device and inode.
std::pair<dev_t, ino_t> namespace_of(const char* file)
{
    struct stat seen {};
    if (::stat(file, &seen) != 0)
        return {0, 0};
    return {seen.st_dev, seen.st_ino};
}

// Where the test process started; a forked child keeps its parent's.
const std::pair<dev_t, ino_t> home_namespace = namespace_of("/proc/self/ns/net");

bool run_ip(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command{"ip"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return qvl_run_command(command) == 0;
}

} // namespace

qvl_netns_pair::qvl_netns_pair()
    : lower_name_(netns_name(getpid(), "lower")), higher_name_(netns_name(getpid(), "higher"))
{
    remove_leftovers();
    if (!unavailable().empty())
        return;
    // Linux allows 15 characters in an interface name: "qvl", a process id of seven digits and one
    // letter make 11.
    lower_link_ = "qvl" + std::to_string(getpid()) + "l";
    const std::string& lower_link = lower_link_;
    const std::string higher_link = "qvl" + std::to_string(getpid()) + "h";
    // Both ends are created directly inside their namespaces, so the link never shows up among the
    // caller's own interfaces.
    ready_ = run_ip({"netns", "add", lower_name_}) && run_ip({"netns", "add", higher_name_}) &&
             run_ip({"link", "add", lower_link, "netns", lower_name_, "type", "veth", "peer", "name", higher_link,
                     "netns", higher_name_});
    for (const machine which : {lower, higher}) {
        const std::string& link = which == lower ? lower_link : higher_link;
        // The link is up before the route is added, as the kernel refuses a route over a device
        // that is down.
        ready_ = ready_ &&
                 run_ip({"-n", name(which), "addr", "add", std::string(address(which)) + "/24", "broadcast",
                         broadcast_address(), "dev", link}) &&
                 run_ip({"-n", name(which), "link", "set", "lo", "up"}) &&
                 run_ip({"-n", name(which), "link", "set", link, "up"}) &&
                 run_ip({"-n", name(which), "route", "add", "224.0.0.0/4", "dev", link});
    }
}

bool qvl_netns_pair::add_silent_host(const std::string& address) const
{
    // A hardware address that no interface has (locally administered).
    return run_ip({"-n", lower_name_, "neigh", "replace", address, "lladdr", "02:00:5e:00:00:99", "nud", "permanent",
                   "dev", lower_link_});
}

qvl_netns_pair::~qvl_netns_pair()
{
    // The veth pair goes with its ends' namespaces.
    run_ip({"netns", "delete", lower_name_});
    run_ip({"netns", "delete", higher_name_});
}

std::string qvl_netns_pair::unavailable()
{
    if (geteuid() != 0)
        return "network namespaces are made only as root";
    if (qvl_run_command({"ip", "-V"}) != 0)
        return "the ip tool (iproute2) is not installed";
    return "";
}

const char* qvl_netns_pair::address(machine which)
{
    return which == lower ? "198.18.1.10" : "198.18.1.20";
}

const char* qvl_netns_pair::broadcast_address()
{
    return "198.18.1.255";
}

bool qvl_netns_pair::enter(machine which) const
{
    const int descriptor = ::open((std::string(netns_folder) + "/" + name(which)).c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const bool entered = ::setns(descriptor, CLONE_NEWNET) == 0;
    ::close(descriptor);
    return entered;
}

std::vector<std::string> qvl_netns_pair::run_on(machine which, const std::vector<std::string>& command) const
{
    std::vector<std::string> line{"ip", "netns", "exec", name(which)};
    line.insert(line.end(), command.begin(), command.end());
    return line;
}

// Namespaces of a test process that ended without removing them.
void qvl_netns_pair::remove_leftovers()
{
    std::error_code ignored;
    // With the error code, a folder that does not exist gives an empty loop instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(netns_folder, ignored)) {
        const std::string name = entry.path().filename().string();
        const pid_t owner = netns_owner(name);
        // Signal 0 only asks whether the process exists. Another error, such as EPERM, means that
        // it lives, so its namespaces stay.
        if (owner > 0 && ::kill(owner, 0) != 0 && errno == ESRCH)
            run_ip({"netns", "delete", name});
    }
}

qvl_netns_visit::qvl_netns_visit(const qvl_netns_pair& machines, qvl_netns_pair::machine which)
    : home_(::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC))
{
    // Without a descriptor to come back by, the thread does not leave at all.
    entered_ = home_ >= 0 && machines.enter(which);
}

qvl_netns_visit::~qvl_netns_visit()
{
    if (entered_)
        ::setns(home_, CLONE_NEWNET);
    if (home_ >= 0)
        ::close(home_);
}

bool qvl_netns_entered()
{
    // setns moves a single thread, so the calling thread's own entry is read: /proc/self would
    // show the main thread's namespace.
    return namespace_of("/proc/thread-self/ns/net") != home_namespace;
}

long qvl_udp_statistic(const std::string& name)
{
    // The statistics come as a row of names and a row of values.
    std::ifstream table("/proc/thread-self/net/snmp");
    std::string names, values;
    while (std::getline(table, names)) {
        // The colon keeps the "UdpLite:" rows out. The second getline takes the row of values that
        // belongs to the names.
        if (names.compare(0, 4, "Udp:") != 0 || !std::getline(table, values))
            continue;
        std::istringstream name_fields(names), value_fields(values);
        std::string field;
        long value = 0;
        // Both rows begin with the label "Udp:", which is dropped so that names and values advance
        // together: from "Udp: InDatagrams NoPorts" and "Udp: 12 3", NoPorts gives 3.
        name_fields >> field;
        value_fields >> field;
        while (name_fields >> field && value_fields >> value) {
            if (field == name)
                return value;
        }
    }
    return -1;
}
