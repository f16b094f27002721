/*
 * Gives a test a temporary home folder and environment, with either a PulseAudio child process or
 * an ALSA configuration that names the null device. A gtest listener picks the kind from the
 * test's full name and keeps the object in one static slot until the test ends. The constructor
 * saves each variable before replacing it and takes a lock shared between processes before it
 * starts PulseAudio. The destructor stops the server before it gives up that lock, then removes
 * the folder and restores the variables.
 */
#include "tests/support/qvl_private_soundserver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The server answers within this time or counts as not started.
constexpr int pulse_start_ms = 15000;
constexpr int pulse_poll_ms = 50;

const char* const null_default = "pcm.!default { type null }\n";
const char* const pulse_lock_file = "/tmp/qvl-test-pulseaudio.lock";

bool pactl_answers()
{
    // pactl finds the server through the environment, so the constructor must have set
    // XDG_RUNTIME_DIR and removed PULSE_SERVER first.
    return std::system("pactl info >/dev/null 2>&1") == 0;
}

// The sound server of the running test, when its name asks for one.
std::unique_ptr<qvl_private_soundserver>& test_soundserver()
{
    static std::unique_ptr<qvl_private_soundserver> server;
    return server;
}

class soundserver_listener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo& info) override
    {
        // Suite and test name are joined, so either can choose. The match is case-sensitive, and
        // "pulse" wins when both words occur.
        const std::string name = std::string(info.test_suite_name()) + "." + info.name();
        if (name.find("pulse") != std::string::npos)
            test_soundserver() = std::make_unique<qvl_private_soundserver>(qvl_private_soundserver::pulse);
        else if (name.find("alsanull") != std::string::npos)
            test_soundserver() = std::make_unique<qvl_private_soundserver>(qvl_private_soundserver::alsa_null);
    }

    void OnTestEnd(const ::testing::TestInfo&) override { qvl_end_test_soundserver(); }
};

} // namespace

void qvl_end_test_soundserver()
{
    // Resetting an empty slot does nothing, so OnTestEnd may follow an earlier call.
    test_soundserver().reset();
}

void qvl_install_soundserver_listener()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new soundserver_listener);
}

qvl_private_soundserver::qvl_private_soundserver(kind server)
{
    // A writable array, because mkdtemp() replaces the X characters in place.
    char pattern[] = "/tmp/qvl-sound-XXXXXX";
    folder_ = mkdtemp(pattern);
    std::filesystem::create_directories(folder_ + "/home");
    std::filesystem::create_directories(folder_ + "/run");
    std::filesystem::permissions(folder_ + "/run", std::filesystem::perms::owner_all);
    set_variable("HOME", folder_ + "/home");
    set_variable("XDG_RUNTIME_DIR", folder_ + "/run");
    set_variable("JACK_NO_START_SERVER", std::string("1"));
    if (server == pulse) {
        // One sound server plays in real time at a time: tests of several
        // processes that ran theirs together starved each other's audio.
        lock_ = open(pulse_lock_file, O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        // Blocks until no other process holds the lock. O_CLOEXEC matters here: a descriptor
        // inherited by the server would keep the lock held after this process closes its own.
        if (lock_ >= 0)
            flock(lock_, LOCK_EX);
        set_variable("PULSE_SERVER", std::nullopt);
        start_pulse();
        return;
    }
    set_variable("PULSE_SERVER", "unix:" + folder_ + "/no-server");
    write_asoundrc(null_default);
    running_ = true;
}

void qvl_private_soundserver::set_variable(const std::string& name, const std::optional<std::string>& value)
{
    const char* earlier = std::getenv(name.c_str());
    // The value is copied before setenv() can invalidate the pointer; an empty optional records
    // that the variable was not set. emplace() keeps the first entry, so setting a name twice
    // still restores the original.
    saved_.emplace(name, earlier ? std::optional<std::string>(earlier) : std::nullopt);
    if (value)
        setenv(name.c_str(), value->c_str(), 1);
    else
        unsetenv(name.c_str());
}

void qvl_private_soundserver::start_pulse()
{
    const pid_t test_process = getpid();
    server_ = fork();
    if (server_ == 0) {
        // The server ends with the test, also when the test is killed: a
        // server left behind would answer the next test's clients.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the test process died before prctl() took effect, no signal would come; the changed
        // parent id shows that case.
        if (getppid() != test_process)
            _exit(127);
        const std::string log = folder_ + "/pulseaudio.log";
        freopen(log.c_str(), "w", stdout);
        freopen(log.c_str(), "a", stderr);
        // With -n the default script is skipped, so the modules named here are the ones loaded at
        // the start; the idle time of -1 keeps the server running without clients.
        execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "-L",
               "module-null-sink rate=44100", "-L", "module-native-protocol-unix", static_cast<char*>(nullptr));
        _exit(127);
    }
    // At 50 ms a step, 15000 ms allow up to 300 tries.
    for (int waited = 0; waited < pulse_start_ms && !running_; waited += pulse_poll_ms) {
        if (waitpid(server_, nullptr, WNOHANG) != 0)
            return;
        running_ = pactl_answers();
        if (!running_)
            std::this_thread::sleep_for(std::chrono::milliseconds(pulse_poll_ms));
    }
}

qvl_private_soundserver::~qvl_private_soundserver()
{
    if (server_ > 0) {
        kill(server_, SIGTERM);
        // Waits for the server's end, so the next holder of the lock does not start beside it.
        waitpid(server_, nullptr, 0);
    }
    if (lock_ >= 0)
        close(lock_);
    // The overload with an error code does not throw for a file that cannot be removed.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    for (const auto& [name, value] : saved_) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
}

void qvl_private_soundserver::write_asoundrc(const std::string& text) const
{
    std::ofstream(folder_ + "/home/.asoundrc") << text;
}
