#pragma once
// Reads memory that another process may cut short: a file that both map
// (a shared region of the jitter bridge) ends a read beyond its new end with
// SIGBUS. Inside read() such a fault ends the read instead of the process;
// a fault anywhere else keeps its default action. Only plain copies and
// loads belong in the body: nothing that owns memory or a lock.
#include <functional>

class qvl_bus_guard {
public:
    // Runs the body; false when it touched memory the file no longer holds.
    static bool read(const std::function<void()>& body);
};
