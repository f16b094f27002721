#pragma once
// The jitter bridge's regions and semaphores have fixed names under /tmp:
// a test that uses them holds this lock of the machine's /tmp for its
// lifetime, so that test runs of other checkouts on the machine wait instead
// of writing its frames. The processes a test starts (the test run again in
// a process of its own) run under the lock it holds and take none.
class qvl_jitter_bridge_lock {
public:
    qvl_jitter_bridge_lock();
    ~qvl_jitter_bridge_lock();
    qvl_jitter_bridge_lock(const qvl_jitter_bridge_lock&) = delete;
    qvl_jitter_bridge_lock& operator=(const qvl_jitter_bridge_lock&) = delete;

private:
    int file_ = -1;
};
