#include "core/qvl_settings.h"
#include "tests/support/qvl_sound_tools.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_gui.h"
#include "video/qvl_audioemitter.h"
#include "video/qvl_audiomanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <utility>

namespace {

constexpr int sink_rate = 44100;

// Feeds one emitter's tone into one output channel in real time, as a
// decoder does: it keeps the emitter's ring full, so the mixer finds a whole
// block in it even when this thread wakes late.
class tone_feeder {
public:
    tone_feeder(qvl_audiomanager& audio, double frequency, int64_t channel)
        : thread_([this, &audio, frequency, channel] {
              const int64_t piece = sink_rate / 100;
              const int64_t piece_bytes = piece * static_cast<int64_t>(sizeof(int16_t));
              int64_t done = 0;
              while (running_) {
                  const qvl_audiochannel::emitter_info ring = audio.describe_emitter(channel, &emitter_);
                  if (ring.ring_capacity != 0 && ring.ring_bytes + piece_bytes > ring.ring_capacity) {
                      std::this_thread::sleep_for(std::chrono::milliseconds(5));
                      continue;
                  }
                  std::vector<int16_t> samples;
                  for (int64_t i = 0; i < piece; ++i, ++done)
                      samples.push_back(static_cast<int16_t>(
                          8000 * std::sin(2 * M_PI * frequency * static_cast<double>(done) / sink_rate)));
                  audio.push_samples(&emitter_, samples.data(), piece, channel);
              }
          })
    {
    }
    ~tone_feeder() { stop(); }

    void stop()
    {
        running_ = false;
        if (thread_.joinable())
            thread_.join();
    }
    const qvl_audioemitter* emitter() const { return &emitter_; }

private:
    qvl_audioemitter emitter_;
    std::atomic<bool> running_{true};
    std::thread thread_;
};

class mixing_pulse_test : public ::testing::Test {
protected:
    // One channel of what the sink plays, the time long, without its first
    // 300 ms. Meanwhile the time is read as each frame of the program reads
    // it, which starts again a stream that the audio library's thread gave up
    // on after an underrun.
    std::vector<int16_t> record(int milliseconds, int channel)
    {
        return qvl_sound_tool::record_channel(
            resources.folder() + "/recorded" + std::to_string(++recordings_) + ".raw", milliseconds, channel,
            [this] { audio->get_time_ms(); });
    }

    qvl_temp_resources resources;
    qvl_use<qvl_settings> settings;
    qvl_use<qvl_audiomanager> audio;
    int recordings_ = 0;
};

double decibels(double power_ratio)
{
    return 10 * std::log10(power_ratio);
}

} // namespace

// Two emitters on the first two channels reach the sound server: the
// recording holds both tones far above everything else, and is silent once
// both are detached.
TEST_F(mixing_pulse_test, pulse_emitters_are_heard_and_fall_silent_after_detach)
{
    ASSERT_GT(audio->channel_count(), 1);
    tone_feeder low(*audio, 1000, 0);
    tone_feeder high(*audio, 1500, 1);
    // Each tone's power over the strongest other component, in decibels.
    const auto tone_levels = [this] {
        const std::vector<int16_t> left = record(1500, 0);
        const std::vector<int16_t> right = record(1500, 1);
        std::vector<int16_t> both(left.size());
        for (size_t i = 0; i < both.size() && i < right.size(); ++i)
            both[i] = static_cast<int16_t>((left[i] + right[i]) / 2);
        EXPECT_GT(both.size(), size_t(sink_rate / 2));
        double rest = 0;
        for (double frequency = 200; frequency <= 5000; frequency += 50) {
            if (std::abs(frequency - 1000) > 40 && std::abs(frequency - 1500) > 40)
                rest = std::max(rest, qvl_component_power(both, sink_rate, frequency));
        }
        return std::make_pair(decibels(qvl_component_power(both, sink_rate, 1000) / rest),
                              decibels(qvl_component_power(both, sink_rate, 1500) / rest));
    };
    // A stall of the audio thread on a loaded machine leaves a gap in what
    // the sink plays, which smears the spectrum: recordings are made until
    // one holds both tones clean, or the time is up.
    const auto recording_end = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    std::pair<double, double> levels = tone_levels();
    // A silent recording (nothing played yet) gives no level at all (NaN).
    while (!(levels.first > 30 && levels.second > 30) && std::chrono::steady_clock::now() < recording_end)
        levels = tone_levels();
    EXPECT_GT(levels.first, 30);
    EXPECT_GT(levels.second, 30);
    low.stop();
    high.stop();
    audio->detach_emitter(low.emitter());
    audio->detach_emitter(high.emitter());
    // One block fades them out, the next finds them gone.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(qvl_wait_limit_ms);
    while ((audio->describe_emitter(0, low.emitter()).ring_capacity != 0 ||
            audio->describe_emitter(1, high.emitter()).ring_capacity != 0) &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // What was mixed before still drains through the sound server's buffers,
    // longer on a loaded machine: recordings are made until one is silent, or
    // the time is up.
    const auto silence_end = std::chrono::steady_clock::now() + std::chrono::milliseconds(qvl_wait_limit_ms);
    std::vector<int16_t> after = record(1000, 0);
    while (!qvl_silent(after) && std::chrono::steady_clock::now() < silence_end)
        after = record(1000, 0);
    ASSERT_FALSE(after.empty());
    EXPECT_TRUE(qvl_silent(after));
}
