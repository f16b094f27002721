#pragma once
// The rounds of a benchmark. Each runs one round untimed before the timed
// ones, so that what only a first round costs (pools, caches and GL objects
// made on first use, shaders compiled, pages faulted in) stays out of the
// figures: they report the steady state.
#include <benchmark/benchmark.h>

#include <functional>

template <class Round>
void qvl_bench_rounds(benchmark::State& state, Round round)
{
    round();
    for (auto _ : state)
        round();
}

// Rounds that keep totals of their own: round(false) is the untimed first
// one, round(true) each timed one.
template <class Round>
void qvl_bench_counted_rounds(benchmark::State& state, Round round)
{
    round(false);
    for (auto _ : state)
        round(true);
}

// Each round after an untimed preparation.
template <class Prepare, class Round>
void qvl_bench_rounds(benchmark::State& state, Prepare prepare, Round round)
{
    prepare();
    round();
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        state.ResumeTiming();
        round();
    }
}

// Rounds timed by hand: each answers its own seconds.
template <class Round>
void qvl_bench_timed_rounds(benchmark::State& state, Round round)
{
    round();
    for (auto _ : state)
        state.SetIterationTime(round());
}

// A measured round against a reference round of the same work done bare,
// back to back, so that both see the same load of the machine; an optional
// untimed preparation comes first. timed_ms runs a round and answers its
// milliseconds. The iteration time is the measured round's; the counters
// are both rounds' milliseconds and the ratio of measured to reference.
inline void qvl_bench_against(benchmark::State& state, const std::function<double(const std::function<void()>&)>& timed_ms,
                              const std::function<void()>& reference, const std::function<void()>& measured,
                              const char* reference_name, const char* measured_name,
                              const std::function<void()>& prepare = [] {})
{
    double reference_total = 0;
    double measured_total = 0;
    prepare();
    timed_ms(reference);
    timed_ms(measured);
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        state.ResumeTiming();
        reference_total += timed_ms(reference);
        const double ms = timed_ms(measured);
        measured_total += ms;
        state.SetIterationTime(ms / 1000);
    }
    const double rounds = static_cast<double>(state.iterations());
    state.counters[reference_name] = reference_total / rounds;
    state.counters[measured_name] = measured_total / rounds;
    state.counters["ratio"] = measured_total / reference_total;
}
