#include "tests/support/qvl_peak_memory.h"

#include <fstream>
#include <string>

namespace {

size_t status_bytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, field.size(), field) == 0)
            return std::stoul(line.substr(field.size())) * 1024;
    }
    return 0;
}

#if defined(QVL_THREAD_SANITIZER)
// The thread sanitizer keeps about four bytes of shadow for each byte the
// program touches: resident memory grows five times as fast as the program's.
constexpr size_t resident_bytes_per_byte = 5;
#else
constexpr size_t resident_bytes_per_byte = 1;
#endif

} // namespace

size_t qvl_peak_memory_growth(const std::function<void()>& action)
{
    const size_t before = status_bytes("VmRSS:");
    // Writing 5 sets the peak to the memory held now.
    std::ofstream("/proc/self/clear_refs") << "5";
    action();
    const size_t peak = status_bytes("VmHWM:");
    return peak > before ? (peak - before) / resident_bytes_per_byte : 0;
}

size_t qvl_resident_memory()
{
    return status_bytes("VmRSS:") / resident_bytes_per_byte;
}
