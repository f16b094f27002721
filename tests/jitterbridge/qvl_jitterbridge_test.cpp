#include "tests/jitterbridge/qvl_jitterbridge_test.h"

#include "platform/patchhost/qvl_patchhost.h"
#include "platform/qvl_jitterbridge_layout.h"
#include "tests/support/qvl_test_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

// Held by the test that uses the bridge's names, in whatever checkout; the
// variable tells the processes it starts (the test run again in a process
// of its own) that they run under it.
const char* const machine_lock_file = "/tmp/quorvelle-jitter-bridge-tests.lock";
const char* const lock_held_variable = "QVL_JITTER_BRIDGE_LOCK_HELD";

} // namespace

qvl_jitterbridge_test::qvl_jitterbridge_test()
{
    if (!getenv(lock_held_variable)) {
        machine_lock_ = open(machine_lock_file, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (machine_lock_ >= 0 && flock(machine_lock_, LOCK_EX) == 0)
            setenv(lock_held_variable, "1", 1);
    }
    remove_bridge();
}

qvl_jitterbridge_test::~qvl_jitterbridge_test()
{
    remove_bridge();
    if (machine_lock_ < 0)
        return;
    unsetenv(lock_held_variable);
    close(machine_lock_);
}

std::string qvl_jitterbridge_test::region_name(int channel)
{
    return qvl_jitterbridge_layout::control_name + (channel < 0 ? std::string() : std::to_string(channel));
}

std::string qvl_jitterbridge_test::region_file(int channel)
{
    return "/tmp/" + region_name(channel);
}

std::string qvl_jitterbridge_test::region_bytes(int channel)
{
    return qvl_read_file(region_file(channel));
}

int64_t qvl_jitterbridge_test::table_value(size_t offset)
{
    const std::string table = region_bytes(-1);
    int64_t value = 0;
    if (table.size() >= offset + sizeof value)
        std::memcpy(&value, table.data() + offset, sizeof value);
    return value;
}

int qvl_jitterbridge_test::semaphore_count(int channel)
{
    sem_t* semaphore = sem_open(region_name(channel).c_str(), 0);
    if (semaphore == SEM_FAILED)
        return -1;
    int value = -1;
    sem_getvalue(semaphore, &value);
    sem_close(semaphore);
    return value;
}

void qvl_jitterbridge_test::remove_bridge()
{
    for (int channel = -1; channel < qvl_jitterbridge_layout::channel_count; ++channel) {
        unlink(region_file(channel).c_str());
        unlink((region_file(channel) + "-target").c_str());
        sem_unlink(region_name(channel).c_str());
    }
}

void qvl_jitterbridge_test::load_plugin()
{
    int main_result = -1;
    std::string problem;
    ASSERT_TRUE(qvl_patchhost::load(QVL_JITTER_PLUGIN, main_result, problem)) << problem;
    ASSERT_EQ(main_result, 0);
}

void* qvl_jitterbridge_test::place_box(int channel)
{
    return qvl_patchhost::place("jit.quorvelle", {"@index", std::to_string(channel)});
}

int qvl_take_every_count(const std::string& region)
{
    sem_t* semaphore = sem_open(region.c_str(), 0);
    if (semaphore == SEM_FAILED)
        return 0;
    int taken = 0;
    while (sem_trywait(semaphore) == 0)
        ++taken;
    sem_close(semaphore);
    return taken;
}
