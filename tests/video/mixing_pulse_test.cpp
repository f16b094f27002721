#include "app/qvl_settings.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/video/qvl_audio_test.h"
#include "tests/video/qvl_sound_tools.h"
#include "video/qvl_audioemitter.h"
#include "video/qvl_audiomanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

constexpr int sink_rate = 44100;

// Feeds one emitter's tone into one output channel in real time, keeping its
// ring about half full, until stopped.
class tone_feeder {
public:
    tone_feeder(qvl_audiomanager& audio, double frequency, int64_t channel)
        : thread_([this, &audio, frequency, channel] {
              const int64_t piece = sink_rate / 20;
              int64_t done = 0;
              while (running_) {
                  if (audio.describe_emitter(channel, &emitter_).ring_bytes < 8192) {
                      std::vector<int16_t> samples;
                      for (int64_t i = 0; i < piece; ++i, ++done)
                          samples.push_back(static_cast<int16_t>(
                              8000 * std::sin(2 * M_PI * frequency * static_cast<double>(done) / sink_rate)));
                      audio.push_samples(&emitter_, samples.data(), piece, channel);
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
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
    // Records what the sink plays until the recording is the time long (at
    // most ten seconds of waiting) and answers one channel of it without the
    // first 300 ms.
    std::vector<int16_t> record(int milliseconds, int channel)
    {
        const std::string file = resources.folder() + "/recorded" + std::to_string(++recordings_) + ".raw";
        qvl_sound_tool recorder = qvl_sound_tool::record(file);
        const auto wanted = static_cast<std::uintmax_t>(sink_rate) * 4 * static_cast<std::uintmax_t>(milliseconds) / 1000;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        const auto recorded = [&file] {
            std::error_code missing;
            const std::uintmax_t size = std::filesystem::file_size(file, missing);
            return missing ? 0 : size;
        };
        while (recorded() < wanted && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        recorder.stop();
        std::vector<int16_t> samples = qvl_recorded_channel(file, channel);
        const size_t skipped = std::min(samples.size(), size_t(sink_rate * 3 / 10));
        samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(skipped));
        return samples;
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
    const std::vector<int16_t> left = record(1500, 0);
    const std::vector<int16_t> right = record(1500, 1);
    std::vector<int16_t> both(left.size());
    for (size_t i = 0; i < both.size() && i < right.size(); ++i)
        both[i] = static_cast<int16_t>((left[i] + right[i]) / 2);
    ASSERT_GT(both.size(), size_t(sink_rate / 2));
    const double tone_low = qvl_component_power(both, sink_rate, 1000);
    const double tone_high = qvl_component_power(both, sink_rate, 1500);
    double rest = 0;
    for (double frequency = 200; frequency <= 5000; frequency += 50) {
        if (std::abs(frequency - 1000) > 40 && std::abs(frequency - 1500) > 40)
            rest = std::max(rest, qvl_component_power(both, sink_rate, frequency));
    }
    EXPECT_GT(decibels(tone_low / rest), 30);
    EXPECT_GT(decibels(tone_high / rest), 30);
    low.stop();
    high.stop();
    audio->detach_emitter(low.emitter());
    audio->detach_emitter(high.emitter());
    // One block fades them out, the next finds them gone.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((audio->describe_emitter(0, low.emitter()).ring_capacity != 0 ||
            audio->describe_emitter(1, high.emitter()).ring_capacity != 0) &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::vector<int16_t> after = record(1000, 0);
    ASSERT_FALSE(after.empty());
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](int16_t s) { return s == 0; }));
}
