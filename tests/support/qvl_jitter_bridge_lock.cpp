/*
 * Holds an exclusive flock on one file under /tmp and notes it in the environment, which child
 * processes inherit, so that they skip the lock their parent holds.
 */
#include "tests/support/qvl_jitter_bridge_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

namespace {

const char* const machine_lock_file = "/tmp/quorvelle-jitter-bridge-tests.lock";
const char* const lock_held_variable = "QVL_JITTER_BRIDGE_LOCK_HELD";

} // namespace

qvl_jitter_bridge_lock::qvl_jitter_bridge_lock()
{
    if (getenv(lock_held_variable))
        return;
    file_ = open(machine_lock_file, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (file_ >= 0 && flock(file_, LOCK_EX) == 0)
        setenv(lock_held_variable, "1", 1);
}

qvl_jitter_bridge_lock::~qvl_jitter_bridge_lock()
{
    if (file_ < 0)
        return;
    // Closing the descriptor releases the flock; the file itself stays.
    unsetenv(lock_held_variable);
    close(file_);
}
