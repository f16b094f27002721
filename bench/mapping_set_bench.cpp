// A mapping set of as many lines as a mapping file may hold (5000, keys
// (i % 2, i / 2), all to one layer's opacity) replaced on the keyboard
// device, as the IO dialog or a drop on a device map's key replaces it,
// against reading the same set's elements into mapping lines alone. Both
// back to back in each iteration; the figures are the calling thread's
// processor time.
#include "core/qvl_settings.h"
#include "io/qvl_iokeyboard.h"
#include "io/qvl_iomapline.h"
#include "tests/support/qvl_temp_resources.h"

#include "bench/qvl_bench_rounds.h"
#include "bench/qvl_cpu_timed.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <vector>

namespace {

const int key_rows = 2;

TiXmlElement most_lines()
{
    TiXmlElement set("set");
    for (int i = 0; i < int(qvl_iomapline::most_file_lines); ++i) {
        qvl_iomapline line;
        line.key_a = i % key_rows;
        line.key_b = i / key_rows;
        line.receiver = "/qvl/track/1/layer/1/opacity";
        line.to_xml(set);
    }
    return set;
}

std::vector<qvl_iomapline> read_lines(const TiXmlElement& set)
{
    std::vector<qvl_iomapline> lines;
    for (const TiXmlElement* line = set.FirstChildElement(qvl_iomapline::element_name); line;
         line = line->NextSiblingElement(qvl_iomapline::element_name))
        lines.push_back(qvl_iomapline::from_xml(*line));
    return lines;
}

void replace_against_reading(benchmark::State& state)
{
    qvl_temp_resources resources;
    qvl_use<qvl_settings> settings;
    qvl_iokeyboard keyboard;
    const TiXmlElement set = most_lines();
    qvl_bench_against(
        state, qvl_cpu_timed_ms, [&] { benchmark::DoNotOptimize(read_lines(set)); },
        [&] { keyboard.replace_mapping(set); }, "reading_ms", "replace_ms");
}

} // namespace

BENCHMARK(replace_against_reading)->Unit(benchmark::kMillisecond)->UseManualTime();

BENCHMARK_MAIN();
