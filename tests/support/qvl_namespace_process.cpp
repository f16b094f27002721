/*
 * Forks a child that moves into the machine's network namespace, takes the user's identity if one
 * is given and then becomes the program. The parent keeps the process id, by which stop ends and
 * reaps it.
 */
#include "tests/support/qvl_namespace_process.h"

#include "tests/support/qvl_app_runner.h"

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

// Takes the user's identity; whether it could.
bool become(const char* user)
{
    const passwd* account = getpwnam(user);
    // The groups change first and the user last, since giving up root also gives up the right to
    // change groups.
    return account && setgroups(0, nullptr) == 0 && setgid(account->pw_gid) == 0 && setuid(account->pw_uid) == 0;
}

} // namespace

qvl_namespace_process::qvl_namespace_process(const qvl_netns_pair& machines, qvl_netns_pair::machine which,
                                             const std::vector<std::string>& arguments, const char* user)
{
    pid_ = fork();
    if (pid_ != 0)
        return;
    // The namespace comes before the user, because setns needs root's rights.
    if (!machines.enter(which) || (user && !become(user)))
        _exit(127);
    qvl_exec(arguments);
}

void qvl_namespace_process::stop()
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGINT);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (waitpid(pid_, nullptr, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = -1;
}
