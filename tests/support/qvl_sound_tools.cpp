/*
 * Runs the sound server's command line tools as child processes and offers the arithmetic to judge
 * what they recorded. A recording goes from the tool's standard output into a raw file, is read
 * back as one channel, and can then be tested for silence or for its strongest frequency. The
 * object owns its process: stopping it, or destroying it, ends and reaps the child.
 */
#include "tests/support/qvl_sound_tools.h"

#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_test_gui.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

void put_u32(std::ofstream& out, uint32_t value)
{
    out.write(reinterpret_cast<const char*>(&value), 4);
}

void put_u16(std::ofstream& out, uint16_t value)
{
    out.write(reinterpret_cast<const char*>(&value), 2);
}

} // namespace

qvl_sound_tool qvl_sound_tool::play(const std::string& wav_file)
{
    return qvl_sound_tool({"paplay", wav_file}, "/dev/null");
}

qvl_sound_tool qvl_sound_tool::record(const std::string& raw_file)
{
    return qvl_sound_tool(
        {"parec", "--raw", "--format=s16le", "--rate=" + std::to_string(qvl_recording_rate), "--channels=2",
         "--latency-msec=20", "-d", "null.monitor"},
        raw_file);
}

std::vector<int16_t> qvl_sound_tool::record_channel(const std::string& raw_file, int milliseconds, int channel,
                                                   const std::function<void()>& meanwhile)
{
    qvl_sound_tool recorder = record(raw_file);
    // A stereo frame of 16-bit samples takes 4 bytes, so 1000 ms need 44100 * 4 = 176400 bytes.
    const auto wanted =
        static_cast<std::uintmax_t>(qvl_recording_rate) * 4 * static_cast<std::uintmax_t>(milliseconds) / 1000;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(qvl_wait_limit_ms);
    const auto recorded = [&raw_file] {
        std::error_code missing;
        const std::uintmax_t size = std::filesystem::file_size(raw_file, missing);
        // The child creates the file, so it may not be there at the first looks; that counts as
        // nothing recorded yet.
        return missing ? 0 : size;
    };
    while (recorded() < wanted && std::chrono::steady_clock::now() < end) {
        if (meanwhile)
            meanwhile();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The recorder must have ended before the file is read, or it could still be writing.
    recorder.stop();
    std::vector<int16_t> samples = qvl_recorded_channel(raw_file, channel);
    // 300 ms are 13230 samples, so a recording of 1000 ms leaves about 700 ms. The minimum keeps
    // the erase within a recording that came out shorter.
    const size_t skipped = std::min(samples.size(), size_t(qvl_recording_rate * 3 / 10));
    samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(skipped));
    return samples;
}

qvl_sound_tool::qvl_sound_tool(const std::vector<std::string>& arguments, const std::string& output)
{
    pid_ = fork();
    // The parent leaves here with the child's id; a failed fork leaves -1, which counts as not
    // running. The rest runs in the child only.
    if (pid_ != 0)
        return;
    const int file = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(file, STDOUT_FILENO);
    qvl_exec(arguments);
}

qvl_sound_tool::qvl_sound_tool(qvl_sound_tool&& other) noexcept : pid_(other.pid_)
{
    // The source gives up the process, so that its destructor does not end the tool the new object
    // now owns.
    other.pid_ = -1;
}

qvl_sound_tool::~qvl_sound_tool()
{
    stop();
}

void qvl_sound_tool::stop()
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    // Waiting reaps the child, which would otherwise remain as a zombie. A tool that ended by
    // itself is reaped only here, and counts as running until then.
    waitpid(pid_, nullptr, 0);
    // Makes a second call do nothing, such as the destructor's after an explicit stop, so no
    // signal goes to an id the system may have reused.
    pid_ = -1;
}

void qvl_write_wav(const std::string& path, const std::vector<int16_t>& samples, int rate)
{
    std::ofstream out(path, std::ios::binary);
    const auto data_bytes = static_cast<uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8-byte header: 4 bytes for WAVE, 24 for the format chunk
    // and 8 for the data chunk's header make 36. With 100 samples the data is 200 bytes and the
    // size 236.
    put_u32(out, 36 + data_bytes);
    out.write("WAVEfmt ", 8);
    put_u32(out, 16);
    put_u16(out, 1); // PCM
    put_u16(out, 1); // mono
    put_u32(out, static_cast<uint32_t>(rate));
    put_u32(out, static_cast<uint32_t>(rate) * 2);
    put_u16(out, 2);
    put_u16(out, 16);
    out.write("data", 4);
    put_u32(out, data_bytes);
    out.write(reinterpret_cast<const char*>(samples.data()), data_bytes);
}

std::vector<int16_t> qvl_recorded_channel(const std::string& raw_file, int channel)
{
    std::ifstream in(raw_file, std::ios::binary);
    std::vector<int16_t> frame(2);
    std::vector<int16_t> samples;
    // Reads whole frames of two samples, so an incomplete frame at the end is dropped. The channel
    // is used as an index and must be 0 or 1.
    while (in.read(reinterpret_cast<char*>(frame.data()), 4))
        samples.push_back(frame[static_cast<size_t>(channel)]);
    return samples;
}

bool qvl_silent(const std::vector<int16_t>& samples)
{
    // No samples do not count as silence, so a recording that failed cannot pass for a silent one.
    return !samples.empty() && std::all_of(samples.begin(), samples.end(), [](int16_t s) { return s == 0; });
}

std::vector<int16_t> qvl_sine(double frequency, int rate, int64_t frames, double amplitude, int channels)
{
    std::vector<int16_t> samples;
    for (int64_t i = 0; i < frames; ++i) {
        const double value = amplitude * std::sin(2 * M_PI * frequency * static_cast<double>(i) / rate);
        // Each channel gets the same value; the amplitude must stay within 32767 to fit the
        // sample.
        for (int c = 0; c < channels; ++c)
            samples.push_back(static_cast<int16_t>(std::lround(value)));
    }
    return samples;
}

// Correlates the samples with a cosine and a sine and adds the squares, so the phase of the sound
// does not matter. The result grows with the square of the sample count: compare only recordings
// of equal length.
double qvl_component_power(const std::vector<int16_t>& samples, int rate, double frequency)
{
    double re = 0;
    double im = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const double phase = 2 * M_PI * frequency * static_cast<double>(i) / rate;
        re += samples[i] * std::cos(phase);
        im += samples[i] * std::sin(phase);
    }
    return re * re + im * im;
}

double qvl_peak_frequency(const std::vector<int16_t>& samples, int rate, double low, double high)
{
    double best = low;
    // Below any real power, so the first frequency is taken even for silence, which therefore
    // gives low. On a tie the lower frequency stays.
    double best_power = -1;
    for (double frequency = low; frequency <= high; frequency += 1) {
        const double power = qvl_component_power(samples, rate, frequency);
        if (power > best_power) {
            best_power = power;
            best = frequency;
        }
    }
    return best;
}
