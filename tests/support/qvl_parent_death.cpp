#include "tests/support/qvl_parent_death.h"

#include <sys/prctl.h>
#include <unistd.h>

void qvl_end_with_parent(pid_t parent, int signal)
{
    prctl(PR_SET_PDEATHSIG, signal);
    if (getppid() != parent)
        _exit(127);
}
