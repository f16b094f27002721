// The spline control's evaluation: 4096 new curve parameters, as one rebuild
// of the drawn curve evaluates them (the memo starts empty each time), and
// the same 4096 again (answered from the memo), against a bare loop of the
// Catmull-Rom formula over the same five points. CPU only.
#include "widgets/qvl_splinecontrol.h"
#include "widgets/qvl_widgetregistry.h"

#include "bench/qvl_bench_rounds.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

const int samples = 4096;

struct curve_scene {
    curve_scene() { qvl_widgetregistry::create(); }
    ~curve_scene() { qvl_widgetregistry::destroy(); }
    curve_scene(const curve_scene&) = delete;
    curve_scene& operator=(const curve_scene&) = delete;
};

double parameter(int j)
{
    return static_cast<double>(j) / samples;
}

void bare_catmull_rom(benchmark::State& state)
{
    const std::vector<qvl_curve_point> points{{0, 0, 0}, {0.25f, 0.1f, 0}, {0.5f, 0.7f, 0}, {0.75f, 0.4f, 0},
                                              {1, 1, 0}};
    qvl_bench_rounds(state, [&points] {
        for (int j = 0; j < samples; ++j)
            benchmark::DoNotOptimize(catmull_rom_point(points.size(), points, static_cast<float>(parameter(j))));
    });
}

void evaluate(benchmark::State& state, bool warm)
{
    curve_scene scene;
    qvl_splinecontrol curve;
    curve.set_points({{0, 0}, {0.25, 0.1}, {0.5, 0.7}, {0.75, 0.4}, {1, 1}}, 0);
    qvl_bench_rounds(state, [&curve, warm] {
        if (!warm)
            curve.set_repeat_mode(0);
        for (int j = 0; j < samples; ++j)
            benchmark::DoNotOptimize(curve.evaluate(parameter(j)));
    });
}

void evaluate_new_parameters(benchmark::State& state)
{
    evaluate(state, false);
}

void evaluate_remembered_parameters(benchmark::State& state)
{
    evaluate(state, true);
}

} // namespace

BENCHMARK(bare_catmull_rom)->Unit(benchmark::kMicrosecond);
BENCHMARK(evaluate_new_parameters)->Unit(benchmark::kMicrosecond);
BENCHMARK(evaluate_remembered_parameters)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
