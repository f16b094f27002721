#pragma once
// One program per user folders: the settings folder and the user's data
// folder each hold a lock file (".running.lock") that the running program
// keeps locked. The lock is a record lock of the process, which ends with the
// process however it ends, so that a killed program never keeps the next
// start out; a second start on the same folders finds the lock taken, with
// the process id of the program that holds it.
#include <sys/types.h>

class qvl_instance_lock {
public:
    // The process that holds the user's folders: none (0) when this one does
    // now (it takes them when nobody holds them; a folder that cannot hold a
    // lock file, such as one the user may not write in, keeps no start out);
    // -1 when another one does whose id cannot be told (one of another
    // process namespace). Main thread, before anything is written there.
    static pid_t holder();
};
