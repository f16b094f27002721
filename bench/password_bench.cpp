// One password check (reading password.txt, comparing with its hash) against
// a bare crypt_r of the same hash: the slow hash is the whole cost.
#include "app/qvl_password_protector.h"
#include "core/qvl_settings.h"
#include "tests/support/qvl_temp_resources.h"

#include "bench/qvl_bench_rounds.h"

#include <benchmark/benchmark.h>
#include <crypt.h>

#include <string>

namespace {

void password_check(benchmark::State& state)
{
    qvl_temp_resources resources;
    qvl_use<qvl_settings> settings;
    qvl_password_protector::store("s3cret");
    qvl_bench_rounds(state, [] { benchmark::DoNotOptimize(qvl_password_protector::accepts("s3cret")); });
}
BENCHMARK(password_check)->Unit(benchmark::kMillisecond);

void bare_crypt(benchmark::State& state)
{
    qvl_temp_resources resources;
    qvl_use<qvl_settings> settings;
    qvl_password_protector::store("s3cret");
    const std::string hash = resources.read_settings("password.txt");
    qvl_bench_rounds(state, [&hash] {
        crypt_data data{};
        benchmark::DoNotOptimize(crypt_r("s3cret", hash.c_str(), &data));
    });
}
BENCHMARK(bare_crypt)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
