#pragma once
// Runs the program's own application object in a child process, from start-up
// to the end of its main loop. The script runs on the main thread once
// start-up is done; it may use gtest assertions (they count in the child) and
// must end the program, e.g. by shutting it down. The check, when given, runs
// in the child after the main loop has ended. Returns 0 when the child ended
// cleanly without a failed assertion. The child ends when the test process
// ends, however that ends.
//
// This function, qvl_run_in_child and qvl_start_in_child run the test's code in
// a forked child only from a process that has run nothing but the running
// test (another test's windows, GL context or threads would be half there in
// the child, which then waits on them for good): when the test program
// runs other tests too (as the tests of a suite share a process), the test
// runs again whole in a fresh process of the test program, its result counts,
// and its body in this process ends at the call.
#include "tests/support/qvl_parent_death.h"

#include <wx/string.h>

#include <functional>
#include <string>
#include <vector>
#include <sys/types.h>

int qvl_run_app(const std::function<void()>& script, const std::string& start_document = "",
                const std::function<void()>& after_main_loop = {});
// The same with the program's own log: its log window passes errors on to
// the windowing library's own target, which shows them in boxes. Every box
// that opens while the program runs (start-up included) fails the test and is
// closed at once, unless the script expects it with wxTEST_DIALOG.
int qvl_run_app_opening_no_box(const std::function<void()>& script, const std::string& start_document = "");

// In the script: runs events until the program has drawn the given number of
// frames more (at most qvl_wait_limit_ms); returns whether it has.
bool qvl_run_frames(int count);
// In the script: whether the output window shows a picture (more than one
// colour on a grid of its pixels, as the screen shows them), read once the
// program has drawn a frame after the call (the window then shows the
// program's state at the call, not an older frame). A test that expects a
// picture waits for it (qvl_run_events_until): right after a long step the
// output may show black for a few frames while pictures upload.
bool qvl_output_shows_a_picture();
// In the script: the titles of the shown top-level windows other than the
// main and the output window.
std::vector<std::string> qvl_other_shown_windows();

// In the script: what the program's log window shows.
wxString qvl_log_window_text();
// In the script: the item of a menu of the main window's menu bar, chosen
// by their labels as the operator reads them.
void qvl_choose_menu_item(const wxString& menu, const wxString& item);

// A config.xml that opens the output window beside the main window, so that
// none of its pixels is covered.
extern const char* const qvl_output_beside_main_config;

// A config.xml that opens the main window at the screen's top left corner
// with a canvas of width x height pixels and the output window below it.
std::string qvl_sized_main_config(int width, int height);

// Runs a function in a child process (e.g. under another user id); returns 0
// when it returned without a failed assertion.
int qvl_run_in_child(const std::function<void()>& body);
// The same in two steps, for a child that runs while the test goes on (no
// second thread needed, which the thread sanitizer cannot fork after):
// starts it, and waits for its result.
pid_t qvl_start_in_child(const std::function<void()>& body);
// The child's exit status (128 + the signal that ended it; -1 when it cannot
// be waited for).
int qvl_child_result(pid_t child);
// The same, but a child that runs longer than the limit is killed and counts
// -1.
int qvl_child_result_within(pid_t child, int limit_ms);

// For a test of what a process reads only once: true when the running test is
// the only one its test program runs; otherwise runs the test again in a
// process of its own (the same program, filtered to the test), counts its
// result here and returns false.
bool qvl_test_runs_alone();
