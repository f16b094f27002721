/*
 * Starts programs by fork and exec, with an optional step of the caller's in between, and ties
 * each started child's life to its parent's.
 */
#include "tests/support/qvl_parent_death.h"

#include <cstdio>
#include <sys/prctl.h>
#include <signal.h>
#include <unistd.h>

void qvl_end_with_parent(pid_t parent, int signal)
{
    prctl(PR_SET_PDEATHSIG, signal);
    // The parent may have died before prctl took effect, and then no signal would come; the child
    // by then has another parent, which this detects.
    if (getppid() != parent)
        _exit(127);
}

pid_t qvl_start_program(const std::vector<std::string>& arguments, const std::function<void()>& prepare)
{
    std::fflush(nullptr);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        qvl_end_with_parent(parent, SIGKILL);
        if (prepare)
            prepare();
        qvl_exec(arguments);
    }
    return child;
}

void qvl_exec(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}
