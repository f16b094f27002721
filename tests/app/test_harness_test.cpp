// The test programs themselves: one that opens windows without an X display
// says why and stops; a test that outlasts its time limit ends its program
// with its name; and the program runs from a test between two tests that
// draw with GL in one process (a child forked after the first would share
// its connection to the X server and miss its renderer's threads).
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_gl_test.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_files.h"
#include "tests/support/qvl_test_gui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <set>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

// How long three tests may take in their process: each starts the windowing
// library or the program.
constexpr int three_tests_limit_ms = 3 * qvl_wait_limit_ms;

// Runs the command with the environment variable changes (an empty value
// unsets it), for three tests' time at most; its exit status (-1 when it had
// to be ended) and all it wrote.
int run_command(const std::vector<std::string>& command,
                const std::vector<std::pair<const char*, const char*>>& environment, std::string& output)
{
    char path[] = "/tmp/qvl-test-output-XXXXXX";
    const int file = mkstemp(path);
    if (file < 0)
        return -1;
    const pid_t child = qvl_start_program(command, [&] {
        dup2(file, STDOUT_FILENO);
        dup2(file, STDERR_FILENO);
        for (const auto& [name, value] : environment) {
            if (*value)
                setenv(name, value, 1);
            else
                unsetenv(name);
        }
    });
    close(file);
    const int result = qvl_child_result_within(child, three_tests_limit_ms);
    output = qvl_read_file(path);
    unlink(path);
    return result;
}

// The same for this test program with the arguments.
int run_test_program(const std::vector<std::string>& arguments,
                     const std::vector<std::pair<const char*, const char*>>& environment, std::string& output)
{
    std::vector<std::string> command{"/proc/self/exe"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return run_command(command, environment, output);
}

// The texts between the separators.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::istringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);)
        parts.push_back(part);
    return parts;
}

// Each test that the CTest tests of the build tree run, as "<program> <suite>.<test>"
// (read from the filters of their commands).
std::multiset<std::string> tests_ctest_runs(std::set<std::string>& programs)
{
    std::string listing;
    EXPECT_EQ(run_command({"ctest", "--test-dir", QVL_BUILD_FOLDER, "--show-only=json-v1"}, {{"QVL_TEST_SELECT", ""}},
                          listing),
              0)
        << listing;
    const std::string filter = "\"--gtest_filter=";
    std::multiset<std::string> tests;
    for (size_t at = listing.find(filter); at != std::string::npos; at = listing.find(filter, at + 1)) {
        const size_t program_end = listing.rfind('"', at - 1);
        const size_t program_start = listing.rfind('"', program_end - 1) + 1;
        const std::string program = listing.substr(program_start, program_end - program_start);
        const size_t names_start = at + filter.size();
        programs.insert(program);
        for (const std::string& test : split(listing.substr(names_start, listing.find('"', names_start) - names_start), ':'))
            tests.insert(program + " " + test);
    }
    return tests;
}

// Whether the test's name holds one of the comma-separated words.
bool holds_a_word_of(const std::string& test, const std::string& words)
{
    for (const std::string& word : split(words, ','))
        if (!word.empty() && test.find(word) != std::string::npos)
            return true;
    return false;
}

// Whether the test is one of those the build leaves out of its CTest tests:
// in a sanitizer build, those whose names hold a word of the plain build only
// and none of those kept there anyway.
bool left_out_of_this_build(const std::string& test)
{
    return holds_a_word_of(test, QVL_PLAIN_ONLY) && !holds_a_word_of(test, QVL_SANITIZED_ANYWAY);
}

// Each test that the program holds, as "<program> <suite>.<test>", but the
// disabled ones and those this build leaves out.
std::multiset<std::string> tests_of(const std::string& program)
{
    std::string listing;
    EXPECT_EQ(run_command({program, "--gtest_list_tests"}, {}, listing), 0) << listing;
    std::multiset<std::string> tests;
    std::string suite;
    for (std::string line : split(listing, '\n')) {
        line = line.substr(0, line.find("  #"));
        if (!line.empty() && line[0] != ' ' && line.back() == '.')
            suite = line;
        else if (line.rfind("  ", 0) == 0 && (suite + line).find("DISABLED_") == std::string::npos &&
                 !left_out_of_this_build(suite + line.substr(2)))
            tests.insert(program + " " + suite + line.substr(2));
    }
    return tests;
}

void clear_and_read_back(const qvl_rgba& colour)
{
    qvl_offscreen_target target(4, 4);
    target.bind();
    glClearColor(colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(target.pixel(2, 2), colour);
}

class gl_before_the_program : public qvl_gl_test {};
class gl_after_the_program : public qvl_gl_test {};

} // namespace

TEST(test_harness, a_program_that_opens_windows_without_a_display_says_why_and_stops)
{
    std::string said;
    EXPECT_EQ(run_test_program({"--gtest_filter=qvl_gl_test.*"}, {{"DISPLAY", ""}, {"QVL_TEST_OWN_DISPLAY", ""}}, said),
              1)
        << said;
    EXPECT_NE(said.find("tests that open windows need an X display"), std::string::npos) << said;
}

// Run only by the test below: it never ends by itself.
TEST(test_harness, DISABLED_waits_for_ever)
{
    for (;;)
        pause();
}

TEST(test_harness, a_test_that_outlasts_its_time_limit_ends_its_program_with_its_name)
{
    std::string said;
    EXPECT_EQ(run_test_program({"--gtest_also_run_disabled_tests", "--gtest_filter=test_harness.DISABLED_waits_for_ever"},
                               {{"QVL_TEST_TIMEOUT", "1"}}, said),
              1)
        << said;
    EXPECT_NE(said.find("test_harness.DISABLED_waits_for_ever took longer than 1 s and was stopped"),
              std::string::npos)
        << said;
}

TEST_F(gl_before_the_program, a_cleared_target_reads_back_its_colour)
{
    clear_and_read_back(qvl_test_colours::green);
}

TEST(program_after_gl, the_program_draws_frames_and_shuts_down)
{
    qvl_temp_resources resources;
    resources.copy_shipped_mixing();
    ASSERT_EQ(qvl_run_app([] {
                  EXPECT_TRUE(qvl_run_frames(3));
                  wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
              }),
              0);
}

TEST_F(gl_after_the_program, a_cleared_target_reads_back_its_colour)
{
    clear_and_read_back(qvl_test_colours::blue);
}

TEST(test_harness, the_program_runs_between_tests_that_draw_with_gl_in_one_process)
{
    std::string said;
    EXPECT_EQ(run_test_program({"--gtest_filter=gl_before_the_program.*:program_after_gl.*:gl_after_the_program.*"}, {},
                               said),
              0)
        << said;
}

// Every test of every test program runs, once, in one of the CTest tests
// (most of which run a whole suite).
TEST(test_harness, ctest_runs_every_test_of_every_test_program_once)
{
    std::set<std::string> programs;
    const std::multiset<std::string> run = tests_ctest_runs(programs);
    ASSERT_FALSE(programs.empty());
    std::multiset<std::string> held;
    for (const std::string& program : programs)
        held.merge(tests_of(program));
    std::vector<std::string> not_run;
    std::set_difference(held.begin(), held.end(), run.begin(), run.end(), std::back_inserter(not_run));
    std::vector<std::string> run_twice_or_unknown;
    std::set_difference(run.begin(), run.end(), held.begin(), held.end(), std::back_inserter(run_twice_or_unknown));
    EXPECT_EQ(not_run, std::vector<std::string>{});
    EXPECT_EQ(run_twice_or_unknown, std::vector<std::string>{});
}
