#include "core/qvl_instance_lock.h"

#include "core/qvl_resources.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace {

const char* const lock_name = ".running.lock";
// What holder answers for a process whose id cannot be told.
constexpr pid_t unknown_process = -1;
// Tries at taking a lock whose holder ends between a try and the look at it.
constexpr int lock_tries = 3;

// The process that holds the lock of the file, after this one tried to take
// it: 0 when it is this process's now.
pid_t lock_holder(const std::string& file)
{
    // Kept open for the life of the process: closing any descriptor of the
    // file would give the lock back.
    const int descriptor = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0)
        return 0;
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    pid_t other = unknown_process;
    for (int attempt = 0; attempt < lock_tries; ++attempt) {
        if (fcntl(descriptor, F_SETLK, &whole) == 0)
            return 0;
        struct flock held = whole;
        if (fcntl(descriptor, F_GETLK, &held) != 0)
            break;
        if (held.l_type != F_UNLCK) {
            other = held.l_pid > 0 ? held.l_pid : unknown_process;
            break;
        }
    }
    close(descriptor);
    return other;
}

} // namespace

pid_t qvl_instance_lock::holder()
{
    for (const wxString& folder : {settings_folder(), user_data_folder()})
        if (const pid_t other = lock_holder((folder + lock_name).utf8_string()))
            return other;
    return 0;
}
