#include "tests/osc/qvl_osc_program.h"

#include "core/qvl_settings.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_test_gui.h"

#include <unistd.h>

#include <cstdio>

namespace {

// The exit status of a run whose receiving port another process took
// between its choice and the program's start.
constexpr int osc_program_port_lost = 75;
// Runs tried when others take the chosen ports first.
constexpr int osc_program_attempts = 5;

// Ends the program with osc_program_port_lost unless it is this process
// that listens on the port.
void osc_program_own_the_port(int port)
{
    qvl_run_events_until([port] { return qvl_udp_port_taken(port); });
    if (qvl_udp_port_bound_here(port))
        return;
    std::fflush(nullptr);
    _exit(osc_program_port_lost);
}

} // namespace

std::string osc_program_config(int port, const std::string& more)
{
    return "<QuorvelleConfiguration20><Configuration0><windows><out posX=\"1250\" posY=\"700\"/></windows>"
           "<osc receive=\"1\"><receiving port=\"" +
           std::to_string(port) + "\" address=\"127.0.0.1\"/></osc>" + more +
           "</Configuration0></QuorvelleConfiguration20>";
}

int osc_program_run(qvl_temp_resources& resources, const std::string& more,
                    const std::function<void(int port, qvl_oscdump& dump)>& script)
{
    int result = osc_program_port_lost;
    for (int attempt = 0; attempt < osc_program_attempts && result == osc_program_port_lost; ++attempt) {
        const int port = qvl_free_udp_port();
        resources.write_settings("config.xml", osc_program_config(port, more));
        result = qvl_run_app([port, &script] {
            osc_program_own_the_port(port);
            qvl_oscdump dump;
            {
                qvl_use<qvl_settings> settings;
                settings->set_bool("/osc/", "sendingreply", true);
                settings->set_int("/osc/sendingreply/", "port", dump.port());
                settings->set_string("/osc/sendingreply/", "address", "127.0.0.1");
            }
            script(port, dump);
        });
    }
    return result;
}
