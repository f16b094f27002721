// The thread sanitizer's suppressions leave out the races of the sound
// libraries themselves, never one in a function of ours that their threads
// call: the audio callback mixes and analyses on the audio library's thread.
// The probe races such a callback with the main thread on one variable, in a
// process of this test program started afresh for it (a child forked from a
// process with threads has the sanitizer look at none of its accesses), and
// expects the sanitizer to report it (the report is printed to the test's
// output): once it has reported, the thread sanitizer ends a process with
// its own exit code. Other builds have nothing to check.
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_test_gui.h"

#include <gtest/gtest.h>
#include <portaudio.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

#if defined(QVL_THREAD_SANITIZER)
constexpr bool thread_sanitizer_build = true;
#else
constexpr bool thread_sanitizer_build = false;
#endif

// What the sanitizer makes the exit code of a process that it reported in.
constexpr int reported_exit_code = 66;

constexpr int probe_rounds = 20;
constexpr int probe_channels = 2;
constexpr double probe_rate = 44100;
constexpr unsigned long probe_block_frames = 256;

// Written by the callback and by the main thread with no order between them.
int raced_value = 0;
// Counted without ordering anything, so that the sanitizer sees no order.
std::atomic<int> callbacks{0};

int racing_callback(const void*, void*, unsigned long, const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags,
                    void*)
{
    raced_value = callbacks.load(std::memory_order_relaxed);
    callbacks.fetch_add(1, std::memory_order_relaxed);
    return paContinue;
}

// Waits for the callback to have run count times.
bool callbacks_reach(int count)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(qvl_wait_limit_ms);
    while (callbacks.load(std::memory_order_relaxed) < count) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

// Each round the main thread writes the variable and lets the callback write
// it twice more.
void race_with_a_stream_callback()
{
    ASSERT_EQ(Pa_Initialize(), paNoError);
    PaStream* stream = nullptr;
    ASSERT_EQ(Pa_OpenDefaultStream(&stream, 0, probe_channels, paInt16, probe_rate, probe_block_frames,
                                   racing_callback, nullptr),
              paNoError);
    ASSERT_EQ(Pa_StartStream(stream), paNoError);
    for (int round = 0; round < probe_rounds; ++round) {
        raced_value = -1;
        ASSERT_TRUE(callbacks_reach(callbacks.load(std::memory_order_relaxed) + 2));
    }
    Pa_StopStream(stream);
    Pa_CloseStream(stream);
    Pa_Terminate();
}

} // namespace

// The probe's own process: run only by the test below. The ALSA null device
// runs the callback as fast as it returns.
TEST(audio_thread_sanitizer_probe, DISABLED_races_with_a_stream_callback_alsanull)
{
    race_with_a_stream_callback();
}

TEST(audio_thread_sanitizer, a_race_in_our_stream_callback_is_reported)
{
    if (!thread_sanitizer_build)
        GTEST_SKIP() << "only the thread sanitizer build reports races";
    const int result = qvl_child_result(qvl_start_program(
        {"/proc/self/exe", "--gtest_also_run_disabled_tests",
         "--gtest_filter=audio_thread_sanitizer_probe.DISABLED_races_with_a_stream_callback_alsanull"}));
    EXPECT_EQ(result, reported_exit_code);
}
