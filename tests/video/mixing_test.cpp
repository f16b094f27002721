#include "tests/video/qvl_audio_test.h"
#include "tests/support/qvl_sound_tools.h"

#include "video/qvl_audioemitter.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

namespace {

constexpr int mixing_rate = 44100;
// 0.1 s at 44100 Hz rounds up to a ring of 16384 bytes, half of it silence.
constexpr int64_t ring_bytes_expected = 16384;
constexpr unsigned long prefill_frames = 4096;

class mixing_test : public qvl_audio_test {
protected:
    mixing_test()
    {
        qvl_audiomanager::set_stream_values(mixing_rate, 0.1);
        audio->set_channel_count(2);
    }

    void push(const qvl_audioemitter& emitter, int16_t value, int64_t count, int64_t channel = 0)
    {
        const std::vector<int16_t> samples(static_cast<size_t>(count), value);
        audio->push_samples(&emitter, samples.data(), count, channel);
    }

    // Mixes the silent first half of every new ring away; the emitters then
    // play at their full gain.
    void play_silence_away() { mix_block(prefill_frames); }

    qvl_audiochannel::emitter_info info(const qvl_audioemitter& emitter, int64_t channel = 0)
    {
        return audio->describe_emitter(channel, &emitter);
    }
};

} // namespace

TEST_F(mixing_test, a_first_push_makes_a_ring_that_starts_with_half_of_it_silent)
{
    qvl_audioemitter emitter;
    push(emitter, 1000, 10);
    EXPECT_EQ(info(emitter).ring_capacity, ring_bytes_expected);
    EXPECT_EQ(info(emitter).ring_bytes, ring_bytes_expected / 2 + 20);
    const std::vector<int16_t> first = mix_block(prefill_frames)[0];
    EXPECT_TRUE(std::all_of(first.begin(), first.end(), [](int16_t s) { return s == 0; }));
}

// A block that finds two bytes too few fades to silence over the block; the
// next full block fades back in.
TEST_F(mixing_test, a_short_block_fades_out_and_the_next_full_block_fades_back_in)
{
    constexpr unsigned long frames = 4096;
    qvl_audioemitter emitter;
    push(emitter, 0, 0);
    play_silence_away();
    push(emitter, 10000, frames - 1);
    const std::vector<int16_t> fading = mix_block(frames)[0];
    EXPECT_EQ(fading[0], 10000);
    EXPECT_EQ(fading[frames / 2], 5000);
    EXPECT_EQ(fading[frames - 2], 4); // 10000 x 2 / 4096
    EXPECT_EQ(fading[frames - 1], 0);
    push(emitter, 10000, frames);
    const std::vector<int16_t> rising = mix_block(frames)[0];
    EXPECT_EQ(rising[0], 0);
    EXPECT_EQ(rising[frames / 2], 5000);
    EXPECT_EQ(rising[frames - 1], 9997);
}

// The second emitter of a channel reads fewer samples than the block holds:
// what it did not read is silence, not what the first emitter left.
TEST_F(mixing_test, a_short_emitter_adds_no_samples_of_the_one_mixed_before_it)
{
    constexpr unsigned long frames = 1000;
    auto one = std::make_unique<qvl_audioemitter>();
    auto two = std::make_unique<qvl_audioemitter>();
    const qvl_audioemitter& first = std::less<>()(one.get(), two.get()) ? *one : *two;
    const qvl_audioemitter& second = &first == one.get() ? *two : *one;
    push(first, 8000, 0);
    push(second, 0, 0);
    play_silence_away();
    push(first, 8000, 2 * frames);
    push(second, 0, frames + frames / 2);
    mix_block(frames);
    const std::vector<int16_t> output = mix_block(frames)[0];
    EXPECT_TRUE(std::all_of(output.begin(), output.end(), [](int16_t s) { return s == 8000; }))
        << output[frames - 1];
}

TEST_F(mixing_test, a_removed_emitter_sounds_one_block_more_and_is_gone)
{
    constexpr unsigned long frames = 1000;
    qvl_audioemitter emitter;
    push(emitter, 0, 0);
    play_silence_away();
    push(emitter, 6000, 4 * frames);
    mix_block(frames);
    audio->detach_emitter(&emitter);
    push(emitter, 6000, frames); // dropped, the state stays for the mixer
    EXPECT_EQ(info(emitter).ring_bytes, 3 * int64_t(frames) * 2);
    const std::vector<int16_t> last = mix_block(frames)[0];
    EXPECT_EQ(last[0], 6000);
    EXPECT_EQ(last[frames / 2], 3000);
    EXPECT_EQ(info(emitter).ring_capacity, 0);
    const std::vector<int16_t> after = mix_block(frames)[0];
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](int16_t s) { return s == 0; }));
}

// Once the ring is full every push queues one chunk; an even queue of at
// least ten chunks is shortened: the longer half's surplus first, then the
// two halves cross-faded over the shorter one's length, in chunks of at most
// 512 bytes that count as catch-up until they reach the ring.
TEST_F(mixing_test, a_long_queue_is_cross_faded_to_half_its_length)
{
    qvl_audioemitter emitter;
    push(emitter, 0, ring_bytes_expected / 4); // fills the ring
    struct queue_case {
        int chunks;
        int64_t queued_chunks;
        int64_t queued_bytes;
        int64_t catch_up;
    };
    const queue_case table[] = {{8, 8, 5 * 400 + 3 * 300, 0},
                                {9, 9, 5 * 400 + 4 * 300, 0},
                                {10, 5, 400 + 100 + 1500, 3}};
    int pushed = 0;
    for (const queue_case& c : table) {
        for (; pushed < c.chunks; ++pushed)
            push(emitter, pushed < 5 ? 10000 : -6000, pushed < 5 ? 200 : 150);
        EXPECT_EQ(info(emitter).queued_chunks, c.queued_chunks) << c.chunks;
        EXPECT_EQ(info(emitter).queued_bytes, c.queued_bytes) << c.chunks;
        EXPECT_EQ(info(emitter).catch_up, c.catch_up) << c.chunks;
    }
    mix_block(ring_bytes_expected / 2); // the ring is empty and its gain full
    push(emitter, 0, 0);                // the queue moves into the ring
    EXPECT_EQ(info(emitter).catch_up, 0);
    const std::vector<int16_t> played = mix_block(1000)[0];
    for (int i = 0; i < 250; ++i)
        ASSERT_EQ(played[i], 10000) << i;
    for (int j = 0; j < 750; ++j) {
        const double rise = j / 750.0;
        const auto expected = static_cast<int16_t>(std::trunc(10000 * (1 - rise) * 0.5)) + -6000 * rise * 0.5;
        ASSERT_EQ(played[250 + j], static_cast<int16_t>(std::trunc(expected))) << j;
    }
}

TEST_F(mixing_test, sums_beyond_the_sample_range_saturate)
{
    struct sum_case {
        int16_t each;
        int16_t sum;
    };
    for (const sum_case& c : {sum_case{30000, 32767}, sum_case{-30000, -32768}, sum_case{16000, 32000}}) {
        qvl_audioemitter one;
        qvl_audioemitter two;
        push(one, c.each, prefill_frames);
        push(two, c.each, prefill_frames);
        play_silence_away();
        const std::vector<int16_t> output = mix_block(prefill_frames)[0];
        EXPECT_TRUE(std::all_of(output.begin(), output.end(), [&c](int16_t s) { return s == c.sum; }))
            << c.each << " gives " << output[0];
        audio->detach_emitter(&one);
        audio->detach_emitter(&two);
        mix_block(16); // one removal per channel and block
        mix_block(16);
    }
}

// Channels are counted from the clip's channel on; those beyond the stream's
// channels are ignored.
TEST_F(mixing_test, a_clip_on_a_channel_beyond_the_stream_is_silent)
{
    qvl_audioemitter emitter;
    emitter.set_format(mixing_rate, 2);
    const std::vector<int16_t> stereo = qvl_sine(440, mixing_rate, 100, 5000, 2);
    emitter.push_audio(2, 1, stereo.size() * 2, stereo.data(), 0, 1);
    EXPECT_EQ(info(emitter, 0).ring_capacity, 0);
    EXPECT_EQ(info(emitter, 1).ring_bytes, ring_bytes_expected / 2 + 200);
    audio->push_samples(&emitter, stereo.data(), 100, 3);
    EXPECT_EQ(info(emitter, 3).ring_capacity, 0);
}

TEST_F(mixing_test, a_22050_hz_stereo_source_keeps_its_pitch)
{
    constexpr int source_rate = 22050;
    constexpr int64_t piece = source_rate / 10;
    qvl_audioemitter emitter;
    emitter.set_format(source_rate, 2);
    ASSERT_EQ(emitter.synctype(), qvl_audioemitter::synctype_audio);
    const std::vector<int16_t> tone = qvl_sine(1000, source_rate, 12 * piece, 10000, 2);
    std::vector<int16_t> played;
    for (int i = 0; i < 12; ++i) {
        emitter.push_audio(2, 0, piece * 2 * 2, tone.data() + i * piece * 2, 0, 1);
        const std::vector<int16_t> block = mix_block(4410)[0];
        if (i >= 4)
            played.insert(played.end(), block.begin(), block.end());
    }
    EXPECT_NEAR(qvl_peak_frequency(played, mixing_rate, 900, 1100), 1000, 6);
}

// A format set while no stream is open is completed by the first push once a
// stream is; one push far longer than the conversion buffer arrives whole.
TEST_F(mixing_test, a_format_set_before_the_stream_is_completed_and_long_pushes_fit)
{
    audio->set_channel_count(0);
    settings->set_int("/audiomanager/audioemitter/", "synctype", 0);
    qvl_audioemitter emitter;
    emitter.set_format(22050, 2);
    EXPECT_EQ(emitter.synctype(), 0);
    audio->set_channel_count(2);
    constexpr int64_t frames = 3 * 22050; // 264600 samples once converted
    const std::vector<int16_t> tone = qvl_sine(500, 22050, frames, 8000, 2);
    emitter.push_audio(2, 0, tone.size() * 2, tone.data(), 0, 0.5f);
    EXPECT_EQ(emitter.synctype(), qvl_audioemitter::synctype_audio);
    for (int64_t channel : {0, 1}) {
        const qvl_audiochannel::emitter_info held = info(emitter, channel);
        const int64_t converted = held.ring_bytes + held.queued_bytes - ring_bytes_expected / 2;
        EXPECT_NEAR(static_cast<double>(converted), 2.0 * 2 * frames, 2 * 128) << channel;
    }
}

// Emitter threads push and detach while the audio thread mixes.
TEST_F(mixing_test, pushes_racing_removals_and_mixing)
{
    std::atomic<bool> running{true};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this, &running, t] {
            const std::vector<int16_t> samples(441, static_cast<int16_t>(1000 * t));
            while (running) {
                qvl_audioemitter emitter;
                for (int i = 0; i < 50 && running; ++i) {
                    audio->push_samples(&emitter, samples.data(), 441, i % 2);
                    if (i % 7 == t)
                        audio->detach_emitter(&emitter);
                }
                audio->detach_emitter(&emitter);
            }
        });
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end)
        mix_block(441);
    running = false;
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < 4; ++i)
        mix_block(441);
}
