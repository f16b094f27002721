#pragma once
// Tests of the jitter bridge's plug-in: the bridge's regions and semaphores
// under /tmp are removed before and after each test (their fixed names are
// why these tests run one at a time, also across test runs of other
// checkouts on the machine: each holds a lock of the machine's /tmp while it
// runs); the plug-in is loaded in a child
// process of the test (qvl_run_in_child), since a process loads it once and
// keeps its channel handles.
#include "tests/support/qvl_jitter_bridge_lock.h"

#include <gtest/gtest.h>

#include <semaphore.h>

#include <cstdint>
#include <string>

class qvl_jitterbridge_test : public ::testing::Test {
public:

    // The region of the channel (-1: the control region).
    static std::string region_name(int channel);
    static std::string region_file(int channel);
    static std::string region_bytes(int channel);
    static int64_t table_value(size_t offset);
    // The count of the region's semaphore; -1 when it cannot be opened.
    static int semaphore_count(int channel);
    static void remove_bridge();
    // In the child: the plug-in loaded and its main run (fatal on failure).
    static void load_plugin();
    // In the child: a box of the plug-in on the channel.
    static void* place_box(int channel);

protected:
    qvl_jitterbridge_test();
    ~qvl_jitterbridge_test() override;

private:
    // Taken before the bridge is removed, let go after.
    qvl_jitter_bridge_lock machine_lock_;
};

// Takes every count of the region's semaphore, as a reader that takes it
// and never gives it back; how many it took.
int qvl_take_every_count(const std::string& region);
