/*
 * Runs the oscdump tool as a child whose standard output is a pipe, and collects its lines on a
 * reader thread. The lines are shared between that thread and the callers under the mutex.
 * Starting sends probe messages until one comes back as a line; stopping ends the child first,
 * which closes the pipe and lets the reader finish. Lookups in /proc tell who holds a UDP port
 * without binding it, and small helpers run system commands and send raw datagrams.
 */
#include "tests/support/qvl_oscdump.h"

#include "tests/support/qvl_parent_death.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

extern char** environ;

namespace {

constexpr auto oscdump_wait = std::chrono::seconds(10);
constexpr auto oscdump_step = std::chrono::milliseconds(20);
// Ports tried when others take the chosen ones first.
constexpr int oscdump_attempts = 5;
// "xxxxxxxx.xxxxxxxx "
constexpr size_t time_tag_width = 18;
const std::string ready_line = "/qvl_oscdump_ready";

pid_t spawn(const std::vector<std::string>& arguments)
{
    // The pointers refer into the caller's strings, which stay alive through the call;
    // posix_spawnp takes them as non-const but does not write to them.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // The argument list must end with a null pointer.
    argv.push_back(nullptr);
    pid_t child = -1;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    return child;
}

} // namespace

// Binds with port 0, which makes the kernel choose a free port, and reads the choice back with
// getsockname. The socket is closed before the return so that the caller can bind the port, which
// also means that another process may get there first.
int qvl_free_udp_port()
{
    const int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    return ntohs(address.sin_port);
}

namespace {

// The inodes of the sockets bound to the UDP port, read from the kernel's
// socket tables: a probe that binds the port itself would, while it holds
// it, make the bind it waits for fail.
std::set<std::string> udp_port_inodes(int port)
{
    std::set<std::string> inodes;
    for (const char* table : {"/proc/net/udp", "/proc/net/udp6"}) {
        std::ifstream sockets(table);
        std::string line;
        // The first line of the table holds the column headings.
        std::getline(sockets, line);
        while (std::getline(sockets, line)) {
            std::istringstream fields(line);
            std::string field[10];
            for (std::string& next : field)
                fields >> next;
            // Field 1 is the local address with the port in hexadecimal after the last colon:
            // "0100007F:1F90" is port 8080. Field 9 is the socket's inode.
            const std::string& local = field[1];
            const size_t colon = local.rfind(':');
            if (colon != std::string::npos && std::stoi(local.substr(colon + 1), nullptr, 16) == port)
                inodes.insert(field[9]);
        }
    }
    return inodes;
}

} // namespace

bool qvl_udp_port_taken(int port)
{
    return !udp_port_inodes(port).empty();
}

bool qvl_udp_port_bound_here(int port)
{
    const std::set<std::string> inodes = udp_port_inodes(port);
    std::error_code ignored;
    // The kernel tables cover the whole network namespace, so the inodes are compared with the
    // sockets among this process's own descriptors. A descriptor that closes during the walk gives
    // an empty target, which matches nothing.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ignored)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), ignored).string();
        // "socket:[inode]"
        const size_t open = target.find('[');
        // For "socket:[4711]" the bracket is at 7 and the size is 13, so four characters from 8 on
        // are taken: "4711".
        if (target.compare(0, 7, "socket:") == 0 && open != std::string::npos &&
            inodes.count(target.substr(open + 1, target.size() - open - 2)) != 0)
            return true;
    }
    return false;
}

int qvl_run_command(const std::vector<std::string>& command)
{
    const pid_t child = spawn(command);
    int status = -1;
    // A program ended by a signal has no exit status and gives -1, like one that could not be
    // started.
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
        return WEXITSTATUS(status);
    return -1;
}

int qvl_oscsend(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command{"oscsend"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return qvl_run_command(command);
}

void qvl_send_udp(const std::vector<char>& datagram, int port, const char* source)
{
    const int sender = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    // The source port stays 0, so the kernel picks one; only the address is fixed.
    inet_pton(AF_INET, source, &from.sin_addr);
    ::bind(sender, reinterpret_cast<sockaddr*>(&from), sizeof from);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(sender, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ::close(sender);
}

qvl_oscdump::qvl_oscdump()
{
    // The port is free when chosen; another process may take it before the
    // tool binds it, and the tool then ends: it starts again on another.
    for (int attempt = 0; attempt < oscdump_attempts && !start(qvl_free_udp_port()); ++attempt)
        stop();
}

qvl_oscdump::~qvl_oscdump()
{
    stop();
}

bool qvl_oscdump::start(int port)
{
    int output[2];
    if (::pipe(output) != 0)
        return false;
    port_ = port;
    // The tool ends with the process that started it: left behind by a
    // program that ended without its destructors, it would keep the port and
    // the test's output open, and the test's runner would wait for its end.
    child_ = qvl_start_program({"oscdump", "-L", std::to_string(port_)}, [&output] {
        ::dup2(output[1], STDOUT_FILENO);
        ::close(output[0]);
        ::close(output[1]);
    });
    ::close(output[1]);
    // The parent's copy of the write end is closed by now. Were it still open, the reader would
    // never meet the end of the stream and stop would hang in its join.
    reader_ = std::thread([this, descriptor = output[0]] { read_lines(descriptor); });
    // The tool binds its port a moment after it starts.
    const auto give_up = std::chrono::steady_clock::now() + oscdump_wait;
    while (std::chrono::steady_clock::now() < give_up && count_beginning(ready_line) == 0) {
        // A return of the child's id means that the tool has ended and been reaped. The id is then
        // forgotten, so that stop does not signal a process that may have taken the same number.
        if (child_ <= 0 || ::waitpid(child_, nullptr, WNOHANG) == child_) {
            child_ = -1;
            return false;
        }
        // A datagram sent before the tool has bound its port is lost, so the probe is repeated in
        // each round. More than one may therefore come through.
        qvl_oscsend({"127.0.0.1", std::to_string(port_), ready_line});
        std::this_thread::sleep_for(oscdump_step);
    }
    return true;
}

void qvl_oscdump::stop()
{
    if (child_ > 0) {
        ::kill(child_, SIGTERM);
        ::waitpid(child_, nullptr, 0);
    }
    child_ = -1;
    // The join comes after the tool's end, which is what ends the reader's loop. A thread object
    // that is still joinable could not take the next attempt's thread either: assigning to it
    // would terminate the program.
    if (reader_.joinable())
        reader_.join();
}

void qvl_oscdump::read_lines(int descriptor)
{
    // The stream takes over the descriptor, so fclose below closes both.
    FILE* stream = ::fdopen(descriptor, "r");
    char* line = nullptr;
    size_t room = 0;
    ssize_t length = 0;
    // getline enlarges the buffer as needed and reuses it from line to line, so it is freed once,
    // after the loop.
    while ((length = ::getline(&line, &room, stream)) > 0) {
        std::string text(line, static_cast<size_t>(length));
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        // The tool puts the time tag, as two hexadecimal words, before each
        // message.
        if (text.size() > time_tag_width && text[time_tag_width - 1] == ' ' && text[8] == '.')
            text.erase(0, time_tag_width);
        // The lock covers just the append and not the blocking read, so callers can look at the
        // lines while the tool is silent.
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(text);
    }
    std::free(line);
    std::fclose(stream);
}

std::vector<std::string> qvl_oscdump::lines() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

int qvl_oscdump::count_beginning(const std::string& beginning) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    int count = 0;
    for (const std::string& line : lines_)
        count += line.compare(0, beginning.size(), beginning) == 0 ? 1 : 0;
    return count;
}

bool qvl_oscdump::wait_for_line(const std::string& beginning) const
{
    // Polls every 20 ms. The steady clock keeps the limit unaffected by changes to the system
    // time.
    const auto give_up = std::chrono::steady_clock::now() + oscdump_wait;
    while (count_beginning(beginning) == 0) {
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(oscdump_step);
    }
    return true;
}

std::vector<std::string> qvl_oscdump::lines_before_marker()
{
    // The first call looks for marker 0, which is never sent, and sends marker 1; the second
    // collects what lies between markers 1 and 2.
    const std::string previous = "/qvl_oscdump_marker" + std::to_string(markers_);
    const std::string marker = "/qvl_oscdump_marker" + std::to_string(++markers_);
    qvl_oscsend({"127.0.0.1", std::to_string(port_), marker});
    wait_for_line(marker);
    std::vector<std::string> before;
    for (const std::string& line : lines()) {
        if (line.compare(0, marker.size(), marker) == 0)
            break;
        // The previous marker drops all that earlier calls covered, and a ready line drops itself
        // and what came before it, so start-up probes do not reach the caller.
        if (line.compare(0, previous.size(), previous) == 0 || line.compare(0, ready_line.size(), ready_line) == 0)
            before.clear();
        else
            before.push_back(line);
    }
    return before;
}
