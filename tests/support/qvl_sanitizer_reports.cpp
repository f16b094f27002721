#include "tests/support/qvl_sanitizer_reports.h"

#include <atomic>
#include <cstdio>

namespace {

std::atomic<int> reports{0};

} // namespace

// The sanitizers call this with the summary line of every report they print;
// defining it here replaces their own, which only prints the line.
extern "C" void __sanitizer_report_error_summary(const char* summary)
{
    ++reports;
    std::fprintf(stderr, "%s\n", summary);
}

int qvl_sanitizer_reports()
{
    return reports.load();
}
