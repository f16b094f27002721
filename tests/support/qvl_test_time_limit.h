#pragma once
// Each test of a test program may take at most the seconds given in the
// environment variable QVL_TEST_TIMEOUT (CTest sets it; several tests share
// one process): a test that takes longer ends the program with its name.
void qvl_install_test_time_limit();
