/*
 * Runs command-line sound tools as child processes and handles the sample files a test exchanges
 * with them. An object owns one child: the constructor forks and executes the tool with its
 * standard output sent to a file, a move hands the process id over, and stop() or the destructor
 * ends it. The free functions work on files alone.
 */
#include "tests/video/qvl_sound_tools.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sys/wait.h>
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
        {"parec", "--raw", "--format=s16le", "--rate=44100", "--channels=2", "--latency-msec=20", "-d", "null.monitor"},
        raw_file);
}

qvl_sound_tool::qvl_sound_tool(const std::vector<std::string>& arguments, const std::string& output)
{
    pid_ = fork();
    // The parent returns with the child's id, or with -1 after a failed fork, which running() and
    // stop() take as no child.
    if (pid_ != 0)
        return;
    const int file = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(file, STDOUT_FILENO);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached when execvp fails; _exit skips the exit handlers and stream buffers inherited from
    // the test program.
    _exit(127);
}

qvl_sound_tool::qvl_sound_tool(qvl_sound_tool&& other) noexcept : pid_(other.pid_)
{
    // Otherwise the moved-from object's destructor would end the process that now belongs to this
    // one.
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
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

void qvl_write_wav(const std::string& path, const std::vector<int16_t>& samples, int rate)
{
    std::ofstream out(path, std::ios::binary);
    const auto data_bytes = static_cast<uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    // The size leaves out the first 8 bytes: three samples are 6 data bytes, so 42 is written.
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
    while (in.read(reinterpret_cast<char*>(frame.data()), 4))
        samples.push_back(frame[static_cast<size_t>(channel)]);
    return samples;
}
