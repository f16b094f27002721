#pragma once
// The processor milliseconds the calling thread spends on some work: the
// machine's load does not count.
#include <ctime>
#include <functional>

inline double qvl_thread_cpu_ms()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

inline double qvl_cpu_timed_ms(const std::function<void()>& work)
{
    const double start = qvl_thread_cpu_ms();
    work();
    return qvl_thread_cpu_ms() - start;
}
