#include "core/qvl_settings.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_stored_setting.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_gui.h"
#include "video/qvl_audiomanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using audio_clock = std::chrono::steady_clock;

const char* const output_settings = "/audiomanager/out/";

// A fresh settings store; the test acquires the audio manager itself.
class audiomanager_test : public ::testing::Test {
protected:
    // Waits for the condition up to the harness's generous limit.
    static bool eventually(const std::function<bool()>& condition)
    {
        const audio_clock::time_point end = audio_clock::now() + std::chrono::milliseconds(qvl_wait_limit_ms);
        while (!condition()) {
            if (audio_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // Waits up to ten seconds for the stream to play blocks of the frames,
    // reading the clock meanwhile as every frame of the program does: a
    // reading starts the stream again when the audio library's thread stopped
    // on an error of the host, which a loaded machine brings now and then,
    // also before the first block.
    static bool plays_blocks_of(qvl_audiomanager& audio, unsigned long frames)
    {
        return eventually([&audio, frames] {
            audio.get_time_ms();
            return audio.block_frames() == frames;
        });
    }

    // A reading of the clock and the wall time just before it was taken.
    struct clock_reading {
        double ms;
        audio_clock::time_point before;
    };

    static clock_reading read_clock(qvl_audiomanager& audio)
    {
        const audio_clock::time_point before = audio_clock::now();
        return {audio.get_time_ms(), before};
    }

    static double span_ms(audio_clock::time_point from, audio_clock::time_point to)
    {
        return std::chrono::duration<double, std::milli>(to - from).count();
    }

    // Reads the clock every few milliseconds for the time, expecting it never
    // to go back nor to get ahead of the wall time that passed since the last
    // reading by more than jump_allowance_ms (however long this thread waited
    // for the processor between two readings); answers the last reading.
    static clock_reading watch_clock(qvl_audiomanager& audio, clock_reading last, int milliseconds)
    {
        constexpr double jump_allowance_ms = 250;
        const audio_clock::time_point end = audio_clock::now() + std::chrono::milliseconds(milliseconds);
        while (audio_clock::now() < end) {
            const clock_reading now = read_clock(audio);
            const double passed = span_ms(last.before, audio_clock::now());
            EXPECT_GE(now.ms, last.ms);
            EXPECT_LT(now.ms - last.ms, passed + jump_allowance_ms) << "after " << passed << " ms";
            last = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return last;
    }

    // Replaces the ~/.asoundrc of the test's private home.
    static bool write_asoundrc(const char* text)
    {
        const char* home = std::getenv("HOME");
        std::FILE* rc = home ? std::fopen((std::string(home) + "/.asoundrc").c_str(), "w") : nullptr;
        if (!rc)
            return false;
        std::fputs(text, rc);
        return std::fclose(rc) == 0;
    }

    qvl_temp_resources resources;
    qvl_use<qvl_settings> settings;
};

} // namespace

// A first start without audio settings: the settings' devices fail, the
// default devices open at 44100 Hz in blocks of 0.1 s, and what opened is
// written back.
TEST_F(audiomanager_test, pulse_first_start_opens_the_default_devices_and_keeps_them)
{
    qvl_use<qvl_audiomanager> audio;
    EXPECT_EQ(audio->get_sample_rate(), 44100);
    EXPECT_EQ(qvl_stored_number(output_settings, "samplerate", -1), 44100);
    EXPECT_DOUBLE_EQ(qvl_stored_real(output_settings, "latency", -1), audio->get_latency(false));
    EXPECT_EQ(qvl_stored_number(output_settings, "device", -2), audio->get_device_index(false));
    EXPECT_EQ(qvl_stored_number("/audiomanager/in/", "device", -2), audio->get_device_index(true));
    EXPECT_GE(audio->get_device_index(true), 0);
    EXPECT_EQ(audio->channel_count(), 32);
    EXPECT_TRUE(plays_blocks_of(*audio, 4410)) << audio->block_frames();
    EXPECT_NE(audio->list_devices(false).Index("pulse    (ALSA)"), wxNOT_FOUND);
    const wxArrayString rates = audio->list_sample_rates(false, audio->get_device_index(false));
    EXPECT_NE(rates.Index("44100"), wxNOT_FOUND);
    EXPECT_NE(rates.Index("48000"), wxNOT_FOUND);
    EXPECT_TRUE(audio->list_sample_rates(false, 99).IsEmpty());
    EXPECT_EQ(audio->open_streams(-1, -1, 0, 0), paInvalidDevice);
    EXPECT_EQ(audio->channel_count(), 32) << "devices that do not exist leave the running stream";
    audio->close_streams();
    EXPECT_EQ(audio->channel_count(), 0);
    EXPECT_TRUE(audio->list_devices(false).IsEmpty());
    EXPECT_TRUE(audio->list_sample_rates(false, 0).IsEmpty());
}

// The clock starts near 0, follows the stream's time, and goes on without a
// jump through a reopen, a failed reopen and a stream opened after two
// seconds without one.
TEST_F(audiomanager_test, pulse_clock_starts_near_zero_and_never_jumps)
{
    qvl_use<qvl_audiomanager> audio;
    const clock_reading first = read_clock(*audio);
    const audio_clock::time_point after_first = audio_clock::now();
    EXPECT_GE(first.ms, 0);
    EXPECT_LT(first.ms, 200);
    clock_reading last = watch_clock(*audio, first, 1000);
    // The wall time between the two readings lies between the inner and the
    // outer span of the stamps around them, however late this thread ran.
    const clock_reading reading = read_clock(*audio);
    const audio_clock::time_point after_last = audio_clock::now();
    EXPECT_GE(reading.ms, last.ms);
    last = reading;
    EXPECT_GE(last.ms - first.ms, span_ms(after_first, last.before) - 50);
    EXPECT_LE(last.ms - first.ms, span_ms(first.before, after_last) + 50);
    const int output = audio->get_device_index(false);
    const int input = audio->get_device_index(true);
    EXPECT_EQ(audio->open_streams(output, input, 44100, 0.1), 0);
    last = watch_clock(*audio, last, 300);
    EXPECT_EQ(audio->open_streams(output, 99, 44100, 0.1), paInvalidDevice);
    last = watch_clock(*audio, last, 300);
    audio->close_streams();
    last = watch_clock(*audio, last, 2000);
    EXPECT_EQ(audio->open_streams(output, input, 48000, 0.05), 0);
    const clock_reading reopened = watch_clock(*audio, last, 500);
    EXPECT_GT(reopened.ms, 2000);
}

TEST_F(audiomanager_test, with_audio_off_the_clock_counts_whole_milliseconds_from_construction)
{
    settings->set_bool(output_settings, "open_audio", false);
    // The clock starts at construction: its first reading is no more than
    // the time that passed since before it was made, however slow that was.
    const auto before = std::chrono::steady_clock::now();
    qvl_use<qvl_audiomanager> audio;
    const clock_reading first = read_clock(*audio);
    EXPECT_LE(first.ms, std::ceil(span_ms(before, audio_clock::now())));
    const double later = watch_clock(*audio, first, 300).ms;
    EXPECT_GE(later - first.ms, 250);
    EXPECT_EQ(later, std::floor(later));
    EXPECT_EQ(audio->channel_count(), 0);
    EXPECT_TRUE(audio->list_devices(false).IsEmpty());
}

// Without any input device the stream plays all the same.
TEST_F(audiomanager_test, alsanull_playback_only_device_gives_an_output_only_stream)
{
    // "default" can only play.
    ASSERT_TRUE(write_asoundrc("pcm.!default { type asym playback.pcm \"null\" }\n"));
    qvl_use<qvl_audiomanager> audio;
    EXPECT_EQ(audio->channel_count(), 128);
    EXPECT_EQ(audio->get_device_index(true), -1);
    EXPECT_EQ(audio->get_latency(true), 0);
    EXPECT_TRUE(audio->list_devices(true).IsEmpty());
    EXPECT_TRUE(plays_blocks_of(*audio, 4410)) << audio->block_frames();
    EXPECT_EQ(audio->open_streams(0, 1, 44100, 0.1), paInvalidDevice);
    EXPECT_EQ(audio->open_streams(0, 0, 44100, 0.1), 0);
}

TEST_F(audiomanager_test, alsanull_duplex_device_opens_with_all_its_channels)
{
    qvl_use<qvl_audiomanager> audio;
    EXPECT_EQ(audio->channel_count(), 128);
    EXPECT_EQ(audio->get_device_index(true), 0);
    EXPECT_EQ(audio->open_streams(0, -1, 44100, 0.1), paInvalidDevice);
}

// A reopen that the library refuses leaves the show with the stream that ran,
// and one for devices that do not exist never stops it.
TEST_F(audiomanager_test, alsanull_a_refused_reopen_keeps_the_stream_that_ran)
{
    qvl_use<qvl_audiomanager> audio;
    ASSERT_EQ(audio->open_streams(0, 0, 48000, 0.1), 0);
    clock_reading last = watch_clock(*audio, read_clock(*audio), 100);
    const struct {
        const char* what;
        int output;
        int input;
        double rate;
        int result;
    } cases[] = {
        {"a rate the device refuses", 0, 0, 7, paInvalidSampleRate},
        {"an input that does not exist", 0, 1, 44100, paInvalidDevice},
        {"an output that does not exist", 1, 0, 44100, paInvalidDevice},
    };
    for (const auto& reopen : cases) {
        EXPECT_EQ(audio->open_streams(reopen.output, reopen.input, reopen.rate, 0.1), reopen.result) << reopen.what;
        EXPECT_EQ(audio->get_sample_rate(), 48000) << reopen.what;
        EXPECT_EQ(audio->channel_count(), 128) << reopen.what;
        EXPECT_EQ(audio->get_device_index(false), 0) << reopen.what;
        EXPECT_EQ(audio->get_device_index(true), 0) << reopen.what;
        last = watch_clock(*audio, last, 100);
    }
}

// A machine whose default sound device cannot be opened: the program runs
// on without sound and says so in words of this system.
TEST_F(audiomanager_test, alsanull_without_a_usable_default_device_the_warning_says_what_to_do)
{
    ASSERT_TRUE(write_asoundrc("pcm.!default { type hw card 99 }\nctl.!default { type hw card 99 }\n"));
    qvl_recorded_log log;
    qvl_use<qvl_audiomanager> audio;
    EXPECT_EQ(audio->channel_count(), 0);
    const std::vector<std::string> lines = log.texts();
    const auto warning = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("no default audio") != std::string::npos;
    });
    ASSERT_NE(warning, lines.end());
    EXPECT_EQ(warning->find("Windows"), std::string::npos) << *warning;
    EXPECT_NE(warning->find("ALSA"), std::string::npos) << *warning;
}
