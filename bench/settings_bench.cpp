// Integer settings are read inside the frame loop: with a warm cache a read
// should cost about one ordered-map lookup.
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "tests/support/qvl_temp_resources.h"

#include "bench/qvl_bench_rounds.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace {

void settings_int_read(benchmark::State& state)
{
    qvl_temp_resources resources;
    qvl_use<qvl_settings> settings;
    qvl_bench_rounds(state, [&] { benchmark::DoNotOptimize(settings->get(qvl_ranges::framerate)); });
}
BENCHMARK(settings_int_read);

// A setting read for a name (a dialog's place) builds its path each time.
void settings_named_int_read(benchmark::State& state)
{
    qvl_temp_resources resources;
    qvl_use<qvl_settings> settings;
    const wxString name("route");
    qvl_bench_rounds(state, [&] { benchmark::DoNotOptimize(settings->get(qvl_ranges::dialog_x, name)); });
}
BENCHMARK(settings_named_int_read);

void plain_map_lookup(benchmark::State& state)
{
    // A map of the same size as the warm cache of a running program.
    std::map<std::wstring, int, std::less<>> map;
    for (int i = 0; i < 100; ++i)
        map.emplace(L"/some/path/key" + std::to_wstring(i), i);
    map.emplace(L"/performance/framerate", 25);
    const std::wstring key = L"/performance/framerate";
    qvl_bench_rounds(state, [&] { benchmark::DoNotOptimize(map.find(key)->second); });
}
BENCHMARK(plain_map_lookup);

void settings_int_read_in_a_full_cache(benchmark::State& state)
{
    qvl_temp_resources resources;
    qvl_use<qvl_settings> settings;
    for (int i = 0; i < 100; ++i)
        settings->get(qvl_ranges::dialog_x, wxString::Format("name%d", i));
    qvl_bench_rounds(state, [&] { benchmark::DoNotOptimize(settings->get(qvl_ranges::framerate)); });
}
BENCHMARK(settings_int_read_in_a_full_cache);

} // namespace

BENCHMARK_MAIN();
