/*
 * Ignores SIGXFSZ before lowering the soft limit and undoes both in reverse, so the signal's
 * default action cannot end the process in between.
 */
#include "tests/support/qvl_file_size_limit.h"

#include <gtest/gtest.h>

qvl_file_size_limit::qvl_file_size_limit(size_t bytes)
{
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit small = previous_;
    small.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &small) != 0)
        ADD_FAILURE() << "the file size limit is not set";
}

qvl_file_size_limit::~qvl_file_size_limit()
{
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previous_handler_);
}
