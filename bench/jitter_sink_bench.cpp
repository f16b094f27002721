// The jitter bridge's plug-in in the patching host, channel 0: the sink of
// a 1023 x 1023 matrix against a bare memcpy of the same bytes into the same
// channel; the same matrix with padded rows against a bare loop of row
// copies; a 1 x 1 matrix against two bare sem_trywait + sem_post pairs (the
// sink's semaphore work). Allocations per sink call, counted by the host's
// allocation hook and by operator new, are reported as "allocations".
#include "bench/qvl_bench_rounds.h"
#include "platform/patchhost/qvl_patch_matrix.h"
#include "platform/patchhost/qvl_patchhost.h"
#include "platform/qvl_ipcmemory.h"
#include "platform/qvl_jitterbridge_layout.h"

#include <benchmark/benchmark.h>

#include <semaphore.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

std::atomic<long> allocations{0};

constexpr int largest = 1023;
// Rows of a padded matrix: 64 bytes more than the pixels.
constexpr int padded_row_bytes = largest * 4 + 64;

using layout = qvl_jitterbridge_layout;

struct plugin_box {
    plugin_box()
    {
        for (int i = -1; i < layout::channel_count; ++i) {
            const std::string name = layout::control_name + (i < 0 ? std::string() : std::to_string(i));
            unlink(("/tmp/" + name).c_str());
            sem_unlink(name.c_str());
        }
        int main_result = 0;
        std::string problem;
        if (qvl_patchhost::load(QVL_JITTER_PLUGIN, main_result, problem))
            box = qvl_patchhost::place("jit.quorvelle", {"@index", "0"});
        qvl_patchhost::set_allocation_hook([](const std::string&) {
            ++allocations;
            return true;
        });
    }
    void* box = nullptr;
    IPCMemory channel{std::string(layout::control_name) + "0", layout::channel_size, -1};
    IPCMemory control{std::string(layout::control_name), layout::control_size, -1};
};

plugin_box& bridge()
{
    static plugin_box* const made = new plugin_box;
    return *made;
}

qvl_patch_matrix* frame(int width, int height, int row_stride)
{
    qvl_matrix_info record = qvl_patch_matrix::packed(_jit_sym_char, 4, {width, height});
    record.stride[1] = row_stride;
    qvl_patch_matrix* made = qvl_patch_matrix::make(&record, true);
    for (size_t i = 0; made && i < made->length; ++i)
        made->data[i] = static_cast<unsigned char>(i * 13);
    return made;
}

void sink(benchmark::State& state, int width, int height, int row_stride)
{
    void* box = bridge().box;
    qvl_patch_matrix* matrix = frame(width, height, row_stride);
    if (!box || !matrix) {
        state.SkipWithError("the plug-in did not load");
        return;
    }
    qvl_patchhost::send(box, matrix); // warm-up: pages of the channel mapped
    const long before = allocations;
    for (auto _ : state)
        benchmark::DoNotOptimize(qvl_patchhost::send(box, matrix));
    state.counters["allocations"] = benchmark::Counter(static_cast<double>(allocations - before),
                                                       benchmark::Counter::kAvgIterations);
    jit_object_free(matrix);
}

void sink_packed(benchmark::State& state)
{
    sink(state, largest, largest, largest * 4);
}

void bare_memcpy(benchmark::State& state)
{
    qvl_patch_matrix* matrix = frame(largest, largest, largest * 4);
    void* to = bridge().channel.mMemory;
    std::memcpy(to, matrix->data, matrix->length);
    for (auto _ : state) {
        std::memcpy(to, matrix->data, matrix->length);
        benchmark::ClobberMemory();
    }
    jit_object_free(matrix);
}

void sink_padded(benchmark::State& state)
{
    sink(state, largest, largest, padded_row_bytes);
}

void bare_rows(benchmark::State& state)
{
    qvl_patch_matrix* matrix = frame(largest, largest, padded_row_bytes);
    auto* to = static_cast<unsigned char*>(bridge().channel.mMemory);
    const size_t row_bytes = largest * 4;
    qvl_bench_rounds(state, [&] {
        for (size_t row = 0; row < largest; ++row)
            std::memcpy(to + row * row_bytes, matrix->data + row * padded_row_bytes, row_bytes);
        benchmark::ClobberMemory();
    });
    jit_object_free(matrix);
}

void sink_one_pixel(benchmark::State& state)
{
    sink(state, 1, 1, 4);
}

void bare_semaphores(benchmark::State& state)
{
    IPCMemory& control = bridge().control;
    IPCMemory& channel = bridge().channel;
    qvl_bench_rounds(state, [&] {
        benchmark::DoNotOptimize(sem_trywait(control.mSemaphoreID));
        benchmark::DoNotOptimize(sem_trywait(channel.mSemaphoreID));
        sem_post(channel.mSemaphoreID);
        sem_post(control.mSemaphoreID);
    });
}

} // namespace

// Counts every allocation of the process.
void* operator new(size_t size)
{
    ++allocations;
    if (void* memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, size_t) noexcept
{
    std::free(memory);
}

BENCHMARK(bare_memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(sink_packed)->Unit(benchmark::kMicrosecond);
BENCHMARK(bare_rows)->Unit(benchmark::kMicrosecond);
BENCHMARK(sink_padded)->Unit(benchmark::kMicrosecond);
BENCHMARK(bare_semaphores);
BENCHMARK(sink_one_pixel);

BENCHMARK_MAIN();
