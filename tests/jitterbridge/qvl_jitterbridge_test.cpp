/*
 * Gives the bridge's tests their names, a cleared start and end, and direct looks at regions and
 * semaphores. One name, the control name with the channel number appended unless it is negative,
 * serves both as a file under /tmp and as a semaphore. Semaphores are opened without the create
 * flag, so looking at one does not bring it into being.
 */
#include "tests/jitterbridge/qvl_jitterbridge_test.h"

#include "platform/patchhost/qvl_patchhost.h"
#include "platform/qvl_jitterbridge_layout.h"
#include "tests/support/qvl_test_files.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

qvl_jitterbridge_test::qvl_jitterbridge_test()
{
    remove_bridge();
}

qvl_jitterbridge_test::~qvl_jitterbridge_test()
{
    remove_bridge();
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
    // A region too short for the whole value reads as 0. The copy avoids reading an int64_t at an
    // unaligned address.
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
    // Starts at -1 so that the control region goes too. Results are ignored: a name that does not
    // exist is already the state wanted.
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
    // sem_trywait fails instead of blocking once the count is 0, which ends the loop.
    while (sem_trywait(semaphore) == 0)
        ++taken;
    sem_close(semaphore);
    return taken;
}
