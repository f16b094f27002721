// What the frame step's watch costs the main thread: a frame step's most
// OSC messages (qvl_osc::dispatch_limit), each dispatched inside a cause
// that names its address and sender as the OSC manager names it, against
// the same loop without causes. Processor time of the thread.
#include "core/qvl_step_cause.h"
#include "core/qvl_step_watch.h"
#include "io/qvl_osc.h"

#include "bench/qvl_bench_rounds.h"
#include "bench/qvl_cpu_timed.h"

#include <benchmark/benchmark.h>
#include <wx/string.h>

#include <string>
#include <vector>

namespace {

// What each message's handler does in place of setting a widget.
int touch(const std::string& address)
{
    return static_cast<int>(address.size());
}

void causes_of_a_frame_step(benchmark::State& state)
{
    std::vector<std::string> addresses;
    for (size_t i = 0; i < qvl_osc::dispatch_limit; ++i)
        addresses.push_back("/qvl/track/" + std::to_string(i % 4 + 1) + "/layer/" + std::to_string(i % 8 + 1) +
                            "/opacity");
    const bool watched = state.range(0) == 1;
    qvl_bench_timed_rounds(state, [&] {
        int sum = 0;
        const double ms = qvl_cpu_timed_ms([&] {
            const qvl_step_watch step;
            const qvl_step_cause receiving("receiving OSC", qvl_step_cause::count::many);
            for (const std::string& address : addresses) {
                if (!watched) {
                    sum += touch(address);
                    continue;
                }
                const qvl_step_cause cause([&address] {
                    return "OSC " + wxString::FromUTF8(address) + " sent by " +
                           wxString::Format("%s:%d", "127.0.0.1", 40000);
                }, qvl_step_cause::count::many);
                sum += touch(address);
            }
        });
        benchmark::DoNotOptimize(sum);
        return ms / 1000;
    });
}

} // namespace

// 0: the bare loop; 1: each message inside its cause, named (when the
// watch asks) as the OSC manager names it.
BENCHMARK(causes_of_a_frame_step)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
