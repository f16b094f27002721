#include "app/qvl_huge_pages.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The process's name as the kernel gave it at the first start, handed over
// the start again: started from /proc/self/exe, the kernel names the new
// program "exe", and ps, top, pgrep, pkill and killall would not find it by
// its own name.
const char* const name_variable = "QVL_PROCESS_NAME";
// The kernel's names hold 15 bytes and the closing zero.
constexpr size_t name_size = 16;

void hand_over_the_name()
{
    char name[name_size] = {};
    if (prctl(PR_GET_NAME, name) == 0)
        setenv(name_variable, name, 1);
}

// Takes back the name handed over, before any thread starts (threads take
// the name of the thread that starts them); the programs this one starts
// do not see the variable.
void take_back_the_name()
{
    const char* name = std::getenv(name_variable);
    if (!name)
        return;
    prctl(PR_SET_NAME, name);
    unsetenv(name_variable);
}

} // namespace

void qvl_huge_pages::ask_for_them(char** argv)
{
    take_back_the_name();
    const char* current = std::getenv(tunables_variable);
    if (current && std::strstr(current, tunable))
        return;
    const std::string tunables = current && *current ? std::string(current) + ":" + tunable : std::string(tunable);
    if (setenv(tunables_variable, tunables.c_str(), 1) != 0)
        return;
    sigset_t stops;
    sigset_t before;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGHUP);
    sigprocmask(SIG_BLOCK, &stops, &before);
    hand_over_the_name();
    execv("/proc/self/exe", argv);
    unsetenv(name_variable);
    sigprocmask(SIG_SETMASK, &before, nullptr);
}
