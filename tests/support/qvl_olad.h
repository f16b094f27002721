#pragma once
// olad, the lighting daemon, on the lower machine of a network-namespace
// pair with its Art-Net device on that machine's address: a real Art-Net
// peer that sends universes and, through ola_recorder, records those it
// takes. Its Art-Net device is in the given sub-net. It runs as the user olad with a configuration folder of its own and
// is up (its Art-Net device listed) once constructed, unless problem() says
// why not. It answers only nodes that answered its polls. Needs root and the
// ola tools.
#include "tests/support/qvl_namespace_process.h"
#include "tests/support/qvl_netns.h"

#include <memory>
#include <string>

class qvl_olad {
public:
    explicit qvl_olad(const qvl_netns_pair& machines, int sub_net = 0);
    ~qvl_olad();
    qvl_olad(const qvl_olad&) = delete;
    qvl_olad& operator=(const qvl_olad&) = delete;

    // Empty when the daemon is up with its Art-Net device.
    const std::string& problem() const { return problem_; }
    // Runs the shell command on the daemon's machine; whether it succeeded.
    bool run(const std::string& command) const;
    // Runs the shell command on the daemon's machine with "{}" standing for
    // the number of its Art-Net device; whether it succeeded.
    bool on_device(const std::string& command) const;
    // Patches the daemon's Art-Net port to the universe, as an input (it
    // takes Art-Net from the network) or an output (it sends).
    bool patch(int port, int universe, bool input) const;
    // Records the universes (e.g. "1,2") into the file while the process
    // lives; the recorder needs a moment to subscribe.
    std::unique_ptr<qvl_namespace_process> record(const std::string& file, const std::string& universes) const;

private:
    const qvl_netns_pair& machines_;
    std::string config_;
    std::unique_ptr<qvl_namespace_process> daemon_;
    std::string problem_;
};
