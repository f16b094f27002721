#include "tests/support/qvl_private_soundserver.h"
#include "tests/support/qvl_user_folders.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    qvl_use_private_user_folders();
    qvl_install_soundserver_listener();
    return RUN_ALL_TESTS();
}
