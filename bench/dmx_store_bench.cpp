// One received universe with all 512 channels changed going through the DMX
// device's store_input (merge mode 4, one event posted per channel), against
// a bare compare-and-copy of the universe with 512 mutex-guarded map inserts.
#include "core/qvl_settings.h"
#include "io/qvl_iodmx.h"
#include "tests/support/qvl_temp_resources.h"

#include "bench/qvl_bench_rounds.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

namespace {

// Two universes that differ in every channel; the runs alternate them.
std::array<qvl_iodmx::universe, 2> alternating_universes()
{
    std::array<qvl_iodmx::universe, 2> universes{};
    for (int channel = 0; channel < qvl_iodmx::channel_count; ++channel) {
        universes[0][channel] = static_cast<uint8_t>(channel % 200 + 1);
        universes[1][channel] = static_cast<uint8_t>(channel % 200 + 50);
    }
    return universes;
}

void device_store_input(benchmark::State& state)
{
    qvl_temp_resources resources;
    // Held for the run, as the program holds the settings store.
    qvl_use<qvl_settings> settings;
    settings->set_int("/io/dmx/", "dmx_merge_mode", qvl_iodmx::merge_higher);
    qvl_iodmx device;
    const auto universes = alternating_universes();
    size_t run = 0;
    qvl_bench_rounds(state, [&] { device.store_input(universes[run++ % 2].data()); });
    device.process_pending();
}

void bare_compare_and_insert(benchmark::State& state)
{
    struct entry {
        float value;
        int mode;
        int source;
    };
    std::mutex mutex;
    std::map<int, std::map<int, entry>> pending;
    qvl_iodmx::universe received{};
    qvl_iodmx::universe posted{};
    const auto universes = alternating_universes();
    size_t run = 0;
    qvl_bench_rounds(state, [&] {
        received = universes[run++ % 2];
        for (int channel = 0; channel < qvl_iodmx::channel_count; ++channel) {
            if (received[channel] == posted[channel])
                continue;
            posted[channel] = received[channel];
            std::lock_guard<std::mutex> lock(mutex);
            pending[0][channel + 1] = {received[channel] / 256.0f, 1, source_dmx};
        }
        benchmark::DoNotOptimize(pending.size());
    });
}

} // namespace

BENCHMARK(device_store_input)->Unit(benchmark::kMicrosecond);
BENCHMARK(bare_compare_and_insert)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
