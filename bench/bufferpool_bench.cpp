// Large blocks from the buffer pool against the system allocator. Every
// iteration takes a block, writes one byte per page of it (as a frame upload
// would touch it) and gives it back. One untimed round first puts both in
// their steady state (a block in the pool; the allocator's thresholds raised).
#include "core/qvl_bufferpool.h"

#include "bench/qvl_bench_rounds.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

namespace {

void touch_pages(void* block, size_t size)
{
    auto* bytes = static_cast<volatile unsigned char*>(block);
    for (size_t i = 0; i < size; i += qvl_bufferpool::page_size)
        bytes[i] = 1;
}

size_t block_bytes(const benchmark::State& state)
{
    return static_cast<size_t>(state.range(0)) << 20;
}

void pool_alloc_recycle(benchmark::State& state)
{
    const size_t size = block_bytes(state);
    qvl_use<qvl_bufferpool> pool;
    const auto round = [&pool, size] {
        void* block = pool->alloc(static_cast<int64_t>(size));
        touch_pages(block, size);
        pool->recycle(block);
    };
    qvl_bench_rounds(state, round);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void malloc_free(benchmark::State& state)
{
    const size_t size = block_bytes(state);
    const auto round = [size] {
        void* block = std::malloc(size);
        touch_pages(block, size);
        std::free(block);
    };
    qvl_bench_rounds(state, round);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

} // namespace

// Block sizes in MiB.
BENCHMARK(pool_alloc_recycle)->Arg(1)->Arg(4)->Arg(16)->Arg(64);
BENCHMARK(malloc_free)->Arg(1)->Arg(4)->Arg(16)->Arg(64);

BENCHMARK_MAIN();
