#pragma once
// The private sound server's own tools for tests: paplay plays a WAV file
// into the null sink (the program's default input records it), parec records
// what the sink plays (the program's output), both as child processes that
// end with the object; and what tests look for in the sound they hear.
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// The rate parec records at.
constexpr int qvl_recording_rate = 44100;

class qvl_sound_tool {
public:
    // "paplay" with the file, or "parec" into the file.
    static qvl_sound_tool play(const std::string& wav_file);
    static qvl_sound_tool record(const std::string& raw_file);
    // Records what the sink plays into the raw file until the recording is
    // the time long (waiting ten seconds at most), running meanwhile (when
    // given) between looks at the file; one channel of it without its first
    // 300 ms.
    static std::vector<int16_t> record_channel(const std::string& raw_file, int milliseconds, int channel,
                                               const std::function<void()>& meanwhile = {});

    qvl_sound_tool(qvl_sound_tool&& other) noexcept;
    ~qvl_sound_tool();
    qvl_sound_tool(const qvl_sound_tool&) = delete;
    qvl_sound_tool& operator=(const qvl_sound_tool&) = delete;

    bool running() const { return pid_ > 0; }
    // Ends the tool and waits for it.
    void stop();

private:
    explicit qvl_sound_tool(const std::vector<std::string>& arguments, const std::string& output);

    pid_t pid_ = -1;
};

// Writes 16-bit mono samples at the rate as a WAV file.
void qvl_write_wav(const std::string& path, const std::vector<int16_t>& samples, int rate);
// The 16-bit stereo frames recorded into a raw file, as left and right.
std::vector<int16_t> qvl_recorded_channel(const std::string& raw_file, int channel);
// Some samples, all zero.
bool qvl_silent(const std::vector<int16_t>& samples);
// Samples of a sine of the frequency at the rate, amplitude and channel count
// (interleaved).
std::vector<int16_t> qvl_sine(double frequency, int rate, int64_t frames, double amplitude, int channels);
// The frequency between low and high (1 Hz steps) at which the samples have
// the strongest component at the rate.
double qvl_peak_frequency(const std::vector<int16_t>& samples, int rate, double low, double high);
// The power of the samples' component at the frequency.
double qvl_component_power(const std::vector<int16_t>& samples, int rate, double frequency);
