#include "tests/support/qvl_private_display.h"

#include <chrono>
#include <csignal>
#include <memory>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

bool exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// A display number whose lock file and socket are free.
int free_display_number()
{
    for (int number = 150 + getpid() % 200;; ++number) {
        const std::string n = std::to_string(number);
        if (!exists("/tmp/.X" + n + "-lock") && !exists("/tmp/.X11-unix/X" + n))
            return number;
    }
}

std::unique_ptr<qvl_private_display>& own_display()
{
    static std::unique_ptr<qvl_private_display> display;
    return display;
}

void stop_own_display()
{
    own_display().reset();
}

} // namespace

void qvl_own_display_if_asked()
{
    if (own_display() || !std::getenv("QVL_TEST_OWN_DISPLAY"))
        return;
    own_display() = std::make_unique<qvl_private_display>();
    std::atexit(stop_own_display);
}

qvl_private_display::qvl_private_display()
{
    const char* display = std::getenv("DISPLAY");
    had_display_ = display != nullptr;
    if (display)
        previous_display_ = display;
    for (int attempt = 0; attempt < 5 && server_ <= 0; ++attempt) {
        const std::string name = ":" + std::to_string(free_display_number());
        const pid_t child = fork();
        if (child == 0) {
            execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "2560x1600x24", "-nolisten", "tcp", "+iglx",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        const std::string socket = "/tmp/.X11-unix/X" + name.substr(1);
        for (int waited = 0; waited < 5000 && !exists(socket); waited += 20)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (exists(socket) && waitpid(child, nullptr, WNOHANG) == 0) {
            server_ = child;
            setenv("DISPLAY", name.c_str(), 1);
        } else {
            kill(child, SIGTERM);
            waitpid(child, nullptr, 0);
        }
    }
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
