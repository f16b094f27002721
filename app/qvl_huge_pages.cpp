#include "app/qvl_huge_pages.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

void qvl_huge_pages::ask_for_them(char** argv)
{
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
    sigprocmask(SIG_BLOCK, &stops, &before);
    execv("/proc/self/exe", argv);
    sigprocmask(SIG_SETMASK, &before, nullptr);
}
