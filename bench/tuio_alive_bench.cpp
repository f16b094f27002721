// The TUIO device taking "alive" messages of as many sessions as a datagram
// holds (12000), as many of them as the OSC queue's bytes let one frame
// step take, against reading (parsing) the same datagram as often. Both
// back to back in each iteration; the figures are the calling thread's
// processor time.
#include "core/qvl_settings.h"
#include "io/qvl_iotuio.h"
#include "io/qvl_osc.h"
#include "io/qvl_oscreceived.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_tuio_alive.h"

#include "bench/qvl_bench_rounds.h"
#include "bench/qvl_cpu_timed.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

const int sessions = 12000;
const int tuio_sender_port = 3333;

void device_against_reading(benchmark::State& state)
{
    qvl_temp_resources resources;
    qvl_use<qvl_settings> settings;
    qvl_iotuio device;
    const std::vector<char> datagram = qvl_tuio_alive(sessions);
    const std::optional<qvl_oscreceived> alive = qvl_oscreceived::read(datagram.data(), datagram.size());
    if (!alive) {
        state.SkipWithError("the alive datagram does not read");
        return;
    }
    const size_t frame_step_alives = qvl_osc::queue_byte_limit / datagram.size();
    const IpEndpointName sender(127, 0, 0, 5, tuio_sender_port);
    qvl_bench_against(
        state, qvl_cpu_timed_ms,
        [&] {
            for (size_t n = 0; n < frame_step_alives; ++n)
                benchmark::DoNotOptimize(qvl_oscreceived::read(datagram.data(), datagram.size()));
        },
        [&] {
            for (size_t n = 0; n < frame_step_alives; ++n)
                device.handle_osc(*alive, sender);
        },
        "reading_ms", "device_ms");
    state.counters["alives"] = static_cast<double>(frame_step_alives);
}

} // namespace

BENCHMARK(device_against_reading)->Unit(benchmark::kMillisecond)->UseManualTime();

BENCHMARK_MAIN();
