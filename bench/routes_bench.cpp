// 1000 routes "1.0 - x" evaluated in one update pass of the widget registry
// (each from its own source to its own target), against 1000 bare muParser
// evaluations of the same formula into plain floats. CPU only.
#include <muParser.h> // before the wx headers, which define _T differently

#include "core/qvl_globals.h"
#include "widgets/qvl_route.h"
#include "widgets/qvl_widgetregistry.h"

#include "bench/qvl_bench_rounds.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

const int route_count = 1000;

class end_widget : public qvl_widget {
public:
    int get_type() const override { return qvl_kind_slider; }
};

// 1000 sources, each with a route "1.0 - x" to a target of its own.
class route_scene {
public:
    route_scene()
    {
        qvl_widgetregistry::create();
        for (int i = 0; i < route_count; ++i) {
            ends.push_back(std::make_unique<end_widget>());
            ends.push_back(std::make_unique<end_widget>());
            end_widget& source = *ends[ends.size() - 2];
            source.set_value(static_cast<float>(i) / route_count);
            source.add_route_to(qvl_ptr<qvl_widget>(ends.back().get()));
            routes.push_back(source.get_route_out(0).get());
            routes.back()->set_expression("1.0 - x");
        }
    }
    ~route_scene()
    {
        ends.clear();
        qvl_widgetregistry::destroy();
    }
    std::vector<std::unique_ptr<end_widget>> ends;
    std::vector<qvl_route*> routes;
};

void routes_update_pass(benchmark::State& state)
{
    route_scene scene;
    qvl_bench_rounds(state, [] {
        ++global_clock;
        qvl_widgetregistry::instance()->update_widgets();
    });
}

// The routes' own share of the pass: their evaluation without the registry's
// walk over the update set.
void routes_evaluated(benchmark::State& state)
{
    route_scene scene;
    qvl_bench_rounds(state, [&scene] {
        ++global_clock;
        for (qvl_route* route : scene.routes)
            route->evaluate();
    });
}

void bare_parser_evaluations(benchmark::State& state)
{
    std::vector<double> xs(route_count);
    std::vector<float> results(route_count);
    std::vector<std::unique_ptr<mu::Parser>> parsers;
    for (int i = 0; i < route_count; ++i) {
        xs[static_cast<size_t>(i)] = static_cast<double>(i) / route_count;
        auto parser = std::make_unique<mu::Parser>();
        parser->DefineVar("x", &xs[static_cast<size_t>(i)]);
        parser->SetExpr("1.0 - x");
        parsers.push_back(std::move(parser));
    }
    qvl_bench_rounds(state, [&] {
        for (size_t i = 0; i < parsers.size(); ++i)
            results[i] = static_cast<float>(parsers[i]->Eval());
        benchmark::DoNotOptimize(results.data());
    });
}

} // namespace

BENCHMARK(routes_update_pass)->Unit(benchmark::kMicrosecond);
BENCHMARK(routes_evaluated)->Unit(benchmark::kMicrosecond);
BENCHMARK(bare_parser_evaluations)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
