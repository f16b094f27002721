#pragma once
// Runs the program's own application object in a child process, from start-up
// to the end of its main loop. The script runs on the main thread once
// start-up is done; it may use gtest assertions (they count in the child) and
// must end the program, e.g. by shutting it down. The check, when given, runs
// in the child after the main loop has ended. Returns 0 when the child ended
// cleanly without a failed assertion.
#include <functional>
#include <string>

int qvl_run_app(const std::function<void()>& script, const std::string& start_document = "",
                const std::function<void()>& after_main_loop = {});

// A config.xml that opens the output window beside the main window, so that
// none of its pixels is covered.
extern const char* const qvl_output_beside_main_config;

// Runs a function in a child process (e.g. under another user id); returns 0
// when it returned without a failed assertion.
int qvl_run_in_child(const std::function<void()>& body);
