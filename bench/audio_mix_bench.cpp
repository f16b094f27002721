// Mixing eight emitters into one output channel in blocks of 4410 frames
// against a bare loop of the same work on the same kind of rings: read the
// block, ramp the gain, add with saturation. The rings are refilled outside
// the timed part on both sides.
#include "core/qvl_settings.h"
#include "tests/support/qvl_temp_resources.h"
#include "video/qvl_audioemitter.h"
#include "video/qvl_audiomanager.h"
#include "video/qvl_bytering.h"

#include "bench/qvl_bench_rounds.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int emitters = 8;
// A tenth of a second at 44100 frames per second.
constexpr unsigned long block_frames = 4410;
// In bytes: room for one block of 8820 but not for two (17640), so each round reads what was
// written just before it.
constexpr int64_t ring_capacity = 16384;

// A sine with a peak of 12000. Eight equal copies would reach 96000, so the saturation has work to
// do.
std::vector<int16_t> block_of_samples()
{
    std::vector<int16_t> samples(block_frames);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(12000 * std::sin(static_cast<double>(i) * 0.05));
    return samples;
}

void mix_eight_emitters(benchmark::State& state)
{
    qvl_temp_resources resources;
    qvl_use<qvl_settings> settings;
    // Written before the audio manager is first taken here; the benchmark calls the audio callback
    // itself.
    settings->set_bool("/audiomanager/out/", "open_audio", false);
    qvl_use<qvl_audiomanager> audio;
    qvl_audiomanager::set_stream_values(44100, 0.1);
    audio->set_channel_count(1);
    std::vector<std::unique_ptr<qvl_audioemitter>> sources;
    for (int i = 0; i < emitters; ++i)
        sources.push_back(std::make_unique<qvl_audioemitter>());
    const std::vector<int16_t> samples = block_of_samples();
    std::vector<int16_t> output(block_frames);
    // One pointer for each output channel, matching the channel count of 1.
    int16_t* outputs[] = {output.data()};
    const auto push = [&] {
        for (const auto& source : sources)
            audio->push_samples(source.get(), samples.data(), block_frames, 0);
    };
    qvl_bench_rounds(state, push, [&] {
        audio->audio_callback(nullptr, outputs, block_frames);
        benchmark::DoNotOptimize(output.data());
    });
    // Puts the shared channel count and stream values back to zero while the emitters still exist.
    audio->set_channel_count(0);
    qvl_audiomanager::set_stream_values(0, 0);
}

void bare_ring_mix(benchmark::State& state)
{
    std::vector<std::unique_ptr<qvl_bytering>> rings;
    for (int i = 0; i < emitters; ++i)
        rings.push_back(std::make_unique<qvl_bytering>(ring_capacity));
    const std::vector<int16_t> samples = block_of_samples();
    std::vector<int16_t> scratch(block_frames);
    std::vector<int16_t> output(block_frames);
    // The gain each emitter ended the last block with, kept across rounds so that the next ramp
    // starts there.
    std::vector<double> previous(emitters, 0.0);
    // Bytes, at two for each sample: 4410 samples are 8820 bytes.
    const auto wanted = static_cast<int64_t>(block_frames * 2);
    const auto write = [&] {
        for (const auto& ring : rings)
            ring->write(samples.data(), wanted);
    };
    qvl_bench_rounds(state, write, [&] {
        std::fill(output.begin(), output.end(), int16_t(0));
        for (size_t e = 0; e < rings.size(); ++e) {
            const int64_t got = rings[e]->read(scratch.data(), wanted);
            // After a short read the rest of scratch still holds the previous ring's samples; got
            // is in bytes, so got / 2 is the first stale sample.
            std::fill(scratch.begin() + got / 2, scratch.end(), int16_t(0));
            // A full read aims for gain 1, a short one for 0. In the first round the step is
            // 1/4410, so sample 2205 is at half gain; after further full reads the step is 0 and
            // the gain stays 1.
            const double gain = got == wanted ? 1.0 : 0.0;
            const double step = (gain - previous[e]) / block_frames;
            for (unsigned long i = 0; i < block_frames; ++i) {
                const double value = output[i] + scratch[i] * (previous[e] + step * static_cast<double>(i));
                // Clamped after each emitter, not once at the end: peaks of 12000 go 12000, 24000,
                // then 36000 cut to 32767.
                output[i] = static_cast<int16_t>(std::clamp(std::trunc(value), -32768.0, 32767.0));
            }
            previous[e] = gain;
        }
        benchmark::DoNotOptimize(output.data());
    });
}

} // namespace

// Both run for at least two seconds, so that the two times rest on like amounts of measuring.
BENCHMARK(mix_eight_emitters)->Unit(benchmark::kMicrosecond)->MinTime(2);
BENCHMARK(bare_ring_mix)->Unit(benchmark::kMicrosecond)->MinTime(2);
BENCHMARK_MAIN();
