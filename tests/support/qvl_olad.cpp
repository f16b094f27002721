/*
 * Writes an Art-Net configuration into a temporary folder, starts olad on it in the lower
 * machine's namespace and polls ola_dev_info until the device shows the expected address. The
 * other methods run the ola tools in that same namespace, where they reach this daemon.
 */
#include "tests/support/qvl_olad.h"

#include "tests/support/qvl_oscdump.h"

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

// 200 tries with pauses of 100 ms allow at least 20 seconds for the start.
const int daemon_start_tries = 200;
const auto daemon_start_pause = std::chrono::milliseconds(100);

} // namespace

qvl_olad::qvl_olad(const qvl_netns_pair& machines, int sub_net) : machines_(machines)
{
    const std::string address = qvl_netns_pair::address(qvl_netns_pair::lower);
    // The daemon's own folder, which its user may enter.
    char folder[] = "/tmp/qvl-olad-XXXXXX";
    if (!mkdtemp(folder)) {
        problem_ = "no folder for olad's configuration";
        return;
    }
    config_ = folder;
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the daemon reads it.
    std::ofstream(config_ + "/ola-artnet.conf")
        << "enabled = true\nip = " << address << "\nsubnet = " << sub_net << "\n";
    // mkdtemp makes the folder accessible to its creator alone, so without the change of owner
    // olad could not enter it.
    if (qvl_run_command({"chown", "-R", "olad", config_}) != 0) {
        problem_ = "the user olad cannot be given its configuration";
        return;
    }
    // Without DNS-SD: with no Avahi daemon on the machine, olad would retry
    // its Avahi client in a busy loop and take a core while it runs.
    daemon_ = std::make_unique<qvl_namespace_process>(
        machines_, qvl_netns_pair::lower,
        std::vector<std::string>{"olad", "-c", config_, "--no-http", "--no-register-with-dns-sd", "-l", "3"}, "olad");
    for (int tries = 0; tries < daemon_start_tries; ++tries) {
        if (run("ola_dev_info 2>/dev/null | grep -q 'ArtNet \\[" + address + "\\]'"))
            return;
        std::this_thread::sleep_for(daemon_start_pause);
    }
    problem_ = "olad did not come up with its Art-Net device";
}

qvl_olad::~qvl_olad()
{
    // The daemon ends before its folder is removed, so it does not lose its configuration while
    // running.
    daemon_.reset();
    if (!config_.empty())
        std::filesystem::remove_all(config_);
}

bool qvl_olad::run(const std::string& command) const
{
    return qvl_run_command(machines_.run_on(qvl_netns_pair::lower, {"sh", "-c", command})) == 0;
}

bool qvl_olad::on_device(const std::string& command) const
{
    // sed reduces a line such as "Device 2: ArtNet ..." to 2, and xargs puts that number in place
    // of "{}" in the command.
    return run("ola_dev_info | sed -n 's/^Device \\([0-9]*\\): ArtNet.*/\\1/p' | xargs -I{} " + command);
}

bool qvl_olad::patch(int port, int universe, bool input) const
{
    return on_device("ola_patch -d {} -p " + std::to_string(port) + (input ? " -i" : "") + " -u " +
                     std::to_string(universe));
}

std::unique_ptr<qvl_namespace_process> qvl_olad::record(const std::string& file, const std::string& universes) const
{
    return std::make_unique<qvl_namespace_process>(
        machines_, qvl_netns_pair::lower,
        std::vector<std::string>{"ola_recorder", "--record", file, "--universes", universes});
}
