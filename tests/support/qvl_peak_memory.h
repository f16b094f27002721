#pragma once
// How much memory an action takes at its peak: for tests that outside input
// takes no memory beyond its bound.
#include <cstddef>
#include <functional>

// How far the process's peak resident memory rose above the memory it held
// before the action, in bytes of the program's own (without the thread
// sanitizer's shadow).
size_t qvl_peak_memory_growth(const std::function<void()>& action);

// The process's resident memory now, in bytes of the program's own: for a
// wait that ends when memory grows beyond a bound.
size_t qvl_resident_memory();
