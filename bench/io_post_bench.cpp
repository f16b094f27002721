// Four threads posting 10^6 input events over 512 key pairs to one device
// (with an OSC manager that forwards nothing), against four threads inserting
// as many values into a plain map under a plain mutex.
#include "core/qvl_settings.h"
#include "io/qvl_iomidi.h"
#include "io/qvl_osc.h"
#include "tests/support/qvl_temp_resources.h"

#include "bench/qvl_bench_rounds.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

const int thread_count = 4;
const int posts_per_thread = 250000;
const int key_pairs = 512;
const int keys_per_row = 256;

// Runs the post with (thread, index) on four threads at once.
void on_four_threads(const std::function<void(int, int)>& post)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([t, &post] {
            for (int i = 0; i < posts_per_thread; ++i)
                post(t, i);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
}

int pair_of(int thread, int i)
{
    return (i * thread_count + thread) % key_pairs;
}

void device_posts(benchmark::State& state)
{
    qvl_temp_resources resources;
    // Held for the run, as the program holds the settings store: each post
    // reads a setting, and the last release of the store writes its file.
    qvl_use<qvl_settings> settings;
    qvl_osc osc;
    qvl_iomidi device;
    qvl_bench_rounds(state, [&device] {
        on_four_threads([&device](int thread, int i) {
            const int pair = pair_of(thread, i);
            device.post_event(pair / keys_per_row, pair % keys_per_row, {static_cast<float>(i)}, source_midi);
        });
    });
    device.process_pending();
}

void bare_map_inserts(benchmark::State& state)
{
    struct entry {
        float value;
        int mode;
        int source;
    };
    std::mutex mutex;
    std::map<std::pair<int, int>, entry> pending;
    qvl_bench_rounds(state, [&] {
        on_four_threads([&](int thread, int i) {
            const int pair = pair_of(thread, i);
            std::lock_guard<std::mutex> lock(mutex);
            pending[{pair / keys_per_row, pair % keys_per_row}] = {static_cast<float>(i), 1, source_midi};
        });
        benchmark::DoNotOptimize(pending.size());
    });
}

} // namespace

BENCHMARK(device_posts)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bare_map_inserts)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
