#pragma once
// While it lives, a write that would make any file of this process longer
// than the limit fails with EFBIG (the disk looks full) instead of ending the
// process. Works in the test process itself, so no child is forked while the
// program's threads may hold locks.
#include <csignal>
#include <cstddef>
#include <sys/resource.h>

class qvl_file_size_limit {
public:
    explicit qvl_file_size_limit(size_t bytes);
    ~qvl_file_size_limit();
    qvl_file_size_limit(const qvl_file_size_limit&) = delete;
    qvl_file_size_limit& operator=(const qvl_file_size_limit&) = delete;

private:
    rlimit previous_{};
    void (*previous_handler_)(int) = SIG_DFL;
};
