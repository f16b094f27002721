/*
 * Entry point of the test program: prepares memory, GoogleTest, user folders, listeners and the
 * time limit before any test runs, and returns GoogleTest's result as the exit status.
 */
#include "core/qvl_kept_memory.h"
#include "tests/support/qvl_private_soundserver.h"
#include "tests/support/qvl_program_values.h"
#include "tests/support/qvl_test_time_limit.h"
#include "tests/support/qvl_user_folders.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // The tests' memory is kept as the program's is.
    qvl_kept_memory::keep();
    ::testing::InitGoogleTest(&argc, argv);
    qvl_use_private_user_folders();
    qvl_install_soundserver_listener();
    qvl_install_program_values_listener();
    qvl_install_test_time_limit();
    return RUN_ALL_TESTS();
}
