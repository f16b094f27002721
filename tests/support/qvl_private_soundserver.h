#pragma once
// A sound server of the test's own, as a private X display is one: tests
// whose name says "pulse" get a private PulseAudio whose only sink is a null
// sink at 44100 Hz (paced in real time; its monitor is the default source,
// so paplay feeds the program's input and parec records its output); tests
// whose name says "alsanull" get ALSA's null device as "default" (unpaced)
// through a private ~/.asoundrc and no reachable PulseAudio. Both get their
// own HOME and XDG_RUNTIME_DIR while the object lives; the audio library of
// the test reads them when it starts. PulseAudio tests of all test processes
// take turns.
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>

class qvl_private_soundserver {
public:
    enum kind { pulse, alsa_null };

    explicit qvl_private_soundserver(kind server);
    ~qvl_private_soundserver();
    qvl_private_soundserver(const qvl_private_soundserver&) = delete;
    qvl_private_soundserver& operator=(const qvl_private_soundserver&) = delete;

    // PulseAudio: the server answers. ALSA: always.
    bool running() const { return running_; }
    // Replaces the private ~/.asoundrc.
    void write_asoundrc(const std::string& text) const;
    const std::string& folder() const { return folder_; }

private:
    void start_pulse();
    void set_variable(const std::string& name, const std::optional<std::string>& value);

    std::string folder_;
    // The environment variables replaced, with their earlier values.
    std::map<std::string, std::optional<std::string>> saved_;
    pid_t server_ = -1;
    bool running_ = false;
    int lock_ = -1; // held while a PulseAudio server of a test runs
};

// Lets every test whose name asks for one have its sound server for its run.
void qvl_install_soundserver_listener();
// Ends the running test's sound server before the test ends (e.g. before it
// runs again in another process, which starts one of its own).
void qvl_end_test_soundserver();
