#include "tests/support/qvl_private_display.h"

#include "tests/support/qvl_netns.h"
#include "tests/support/qvl_parent_death.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// How long a starting server may take on a loaded machine.
constexpr int server_start_limit_ms = 60000;

std::unique_ptr<qvl_private_display>& own_display()
{
    static std::unique_ptr<qvl_private_display> display;
    return display;
}

void stop_own_display()
{
    own_display().reset();
}

// In the forked child: becomes the server. It picks a free display number
// itself and writes it to report_fd once it takes connections; it keeps
// running when its last client leaves (a server that resets turns away a
// program that connects during the reset); it ends with the test process.
[[noreturn]] void exec_server(int report_fd, pid_t test_process)
{
    qvl_end_with_parent(test_process, SIGTERM);
    fcntl(report_fd, F_SETFD, 0);
    const std::string report = std::to_string(report_fd);
    execlp("Xvfb", "Xvfb", "-displayfd", report.c_str(), "-screen", "0", "2560x1600x24", "-nolisten", "tcp",
           "+iglx", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
}

// The display number the server reports; empty when it ended or took too long.
std::string reported_number(int fd)
{
    std::string number;
    pollfd ready{fd, POLLIN, 0};
    char c = 0;
    while (poll(&ready, 1, server_start_limit_ms) == 1 && read(fd, &c, 1) == 1 && c != '\n')
        number += c;
    return number;
}

} // namespace

void qvl_own_display_if_asked()
{
    if (own_display() || (!std::getenv("QVL_TEST_OWN_DISPLAY") && !qvl_netns_entered()))
        return;
    own_display() = std::make_unique<qvl_private_display>();
    std::atexit(stop_own_display);
    if (!own_display()->running())
        ADD_FAILURE() << "the test's own X server did not start";
}

qvl_private_display::qvl_private_display()
{
    const char* display = std::getenv("DISPLAY");
    had_display_ = display != nullptr;
    if (display)
        previous_display_ = display;
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return;
    const pid_t test_process = getpid();
    const pid_t child = fork();
    if (child == 0)
        exec_server(report[1], test_process);
    close(report[1]);
    const std::string number = child > 0 ? reported_number(report[0]) : "";
    close(report[0]);
    if (number.empty()) {
        if (child > 0) {
            kill(child, SIGTERM);
            waitpid(child, nullptr, 0);
        }
        return;
    }
    server_ = child;
    setenv("DISPLAY", (":" + number).c_str(), 1);
}

qvl_private_display::~qvl_private_display()
{
    if (server_ > 0) {
        kill(server_, SIGTERM);
        waitpid(server_, nullptr, 0);
    }
    if (had_display_)
        setenv("DISPLAY", previous_display_.c_str(), 1);
    else
        unsetenv("DISPLAY");
}
