#pragma once
// The private sound server's own tools for tests: paplay plays a WAV file
// into the null sink (the program's default input records it), parec records
// what the sink plays (the program's output), both as child processes that
// end with the object.
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

class qvl_sound_tool {
public:
    // "paplay" with the file, or "parec" into the file.
    static qvl_sound_tool play(const std::string& wav_file);
    static qvl_sound_tool record(const std::string& raw_file);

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
