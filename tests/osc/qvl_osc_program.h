#pragma once
// The whole program receiving OSC, for the tests that send it messages as a
// remote control program does: run in a child process (qvl_run_app) with its
// output window beside the main window, listening on a free port of
// 127.0.0.1 and replying to the OSC dump tool.
#include "tests/support/qvl_oscdump.h"
#include "tests/support/qvl_temp_resources.h"

#include <functional>
#include <string>

// The output window beside the main window, receiving OSC on the port of
// 127.0.0.1, and further settings.
std::string osc_program_config(int port, const std::string& more = "");

// Runs the program receiving on a free port, with further settings and with
// replies going to the OSC dump tool; again on another port when another
// process took the chosen one first. The script is given the port and the
// dump. The exit status of the last run.
int osc_program_run(qvl_temp_resources& resources, const std::string& more,
                    const std::function<void(int port, qvl_oscdump& dump)>& script);
