/*
 * Ends the process when one test overruns its limit, using the process-wide SIGALRM timer. A
 * listener prepares the message and sets the alarm as each test starts, and cancels it at the end.
 */
#include "tests/support/qvl_test_time_limit.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// What the alarm says when the running test takes too long; written before
// the test starts, since the signal handler may only write it.
std::string& overrun_message()
{
    static std::string message;
    return message;
}

void on_overrun(int)
{
    const std::string& message = overrun_message();
    // Only async-signal-safe calls are allowed here, hence write and _exit rather than streams and
    // exit.
    const ssize_t ignored = write(STDERR_FILENO, message.data(), message.size());
    (void)ignored;
    _exit(1);
}

class time_limit_listener : public ::testing::EmptyTestEventListener {
public:
    explicit time_limit_listener(unsigned seconds) : seconds_(seconds) {}

private:
    void OnTestStart(const ::testing::TestInfo& info) override
    {
        overrun_message() = std::string("\n") + info.test_suite_name() + "." + info.name() + " took longer than " +
                            std::to_string(seconds_) + " s and was stopped\n";
        alarm(seconds_);
    }

    void OnTestEnd(const ::testing::TestInfo&) override { alarm(0); }

    unsigned seconds_;
};

} // namespace

void qvl_install_test_time_limit()
{
    const char* limit = std::getenv("QVL_TEST_TIMEOUT");
    const long seconds = limit ? std::strtol(limit, nullptr, 10) : 0;
    // Unset, non-numeric, zero and negative values all mean no limit; "30s" counts as 30.
    if (seconds <= 0)
        return;
    std::signal(SIGALRM, on_overrun);
    ::testing::UnitTest::GetInstance()->listeners().Append(new time_limit_listener(static_cast<unsigned>(seconds)));
}
