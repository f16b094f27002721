#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_netns.h"
#include "tests/support/qvl_private_display.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_gui.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// Whether the process runs (a zombie that nobody has reaped yet does not).
bool process_runs(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    const size_t name_end = line.rfind(')');
    return name_end != std::string::npos && line.size() > name_end + 2 && line[name_end + 2] != 'Z' &&
           line[name_end + 2] != 'X';
}

} // namespace

TEST(private_display, ends_with_a_test_process_that_is_killed)
{
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const int result = qvl_run_in_child([&report] {
        qvl_private_display display;
        const pid_t server = display.server();
        EXPECT_EQ(write(report[1], &server, sizeof server), ssize_t(sizeof server));
        raise(SIGKILL);
    });
    close(report[1]);
    pid_t server = -1;
    ASSERT_EQ(read(report[0], &server, sizeof server), ssize_t(sizeof server));
    close(report[0]);
    EXPECT_EQ(result, 128 + SIGKILL);
    ASSERT_GT(server, 0) << "the server started";
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(qvl_wait_limit_ms);
    while (process_runs(server) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(process_runs(server)) << "the server outlived the killed test process";
    if (process_runs(server))
        kill(server, SIGTERM);
}

// The whole program started on a machine of a network-namespace pair runs on
// an X server started on that machine, so it starts also where the display of
// the test process cannot be reached (as the shared one, whose socket file
// other servers take over, often cannot).
TEST(private_display, a_program_on_a_namespace_machine_runs_on_a_server_of_that_machine)
{
    if (const std::string why = qvl_netns_pair::unavailable(); !why.empty())
        GTEST_SKIP() << why;
    qvl_netns_pair machines;
    ASSERT_TRUE(machines.ready());
    qvl_temp_resources resources;
    resources.copy_shipped_mixing();
    EXPECT_EQ(qvl_run_in_child([&machines] {
                  ASSERT_TRUE(machines.enter(qvl_netns_pair::higher));
                  // A display that nobody runs.
                  setenv("DISPLAY", ":65000", 1);
                  EXPECT_EQ(qvl_run_app([] {
                                wxTEST_DIALOG(the_main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
                            }),
                            0);
              }),
              0);
}
