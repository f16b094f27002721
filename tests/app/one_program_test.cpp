// One program per user folders: a second start on the folders another
// program runs on hands its document to that program, says so and ends
// without touching the folders' files; the running program names the start
// in its log and opens the document. A killed program keeps no start out.
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "app/qvl_second_start.h"
#include "core/qvl_document_handover.h"
#include "core/qvl_resources.h"
#include "mixer/qvl_patch.h"
#include "mixer/qvl_set.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_folder_state.h"
#include "tests/support/qvl_private_display.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_running_program.h"
#include "tests/support/qvl_temp_folder.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_files.h"
#include "tests/support/qvl_test_gui.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int second_start_status = qvl_second_start::second_start_status;

std::string built_program()
{
    return std::string(QVL_BUILD_FOLDER) + "/bin/quorvelle";
}

std::string set_of_one_patch(const std::string& title)
{
    return "<QuorvelleSet_V2_0><QuorvellePatch_V2_0 title=\"" + title + "\"/></QuorvelleSet_V2_0>";
}

// Starts the program of this build with the arguments, its output in the
// log, in the environment of the test (its user folders).
pid_t start_with_log(const std::vector<std::string>& arguments, const std::string& log)
{
    std::vector<std::string> command = {built_program()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return qvl_start_program(command, [&log] {
        const int output = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(output, STDOUT_FILENO);
        dup2(output, STDERR_FILENO);
    });
}

// What the second start says on the standard error of the program that runs.
std::string runs_already(pid_t running)
{
    return "Quorvelle runs on these user folders already (process " + std::to_string(running) + ";";
}

// In the script: sends the bytes to the running program's socket, as a
// process of the user may.
void send_to_the_program(const std::string& bytes)
{
    const int folder = open(settings_folder().utf8_string().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "/proc/self/fd/%d/.handover.socket", folder);
    const int sending = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    EXPECT_EQ(sendto(sending, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&address),
                     sizeof address),
              static_cast<ssize_t>(bytes.size()));
    close(sending);
    close(folder);
}

// The title of the program's main window; empty while there is none.
std::string main_title(Display* display)
{
    const std::optional<Window> main = qvl_program_window(display, false);
    return main ? qvl_titled_windows(display)[*main] : std::string();
}

// Whether the program shows both its windows and the output a picture.
bool the_show_plays(Display* display)
{
    const std::optional<Window> output = qvl_program_window(display, true);
    return output && qvl_program_window(display, false) && qvl_window_shows_a_picture(display, *output);
}

// The user's folders of the program in the home folder.
std::vector<std::string> program_folders(const std::string& home)
{
    return {home + "/.config/quorvelle", home + "/.local/share/quorvelle", home + "/.cache/quorvelle"};
}

std::vector<qvl_folder_state> states_of(const std::vector<std::string>& folders)
{
    std::vector<qvl_folder_state> states;
    for (const std::string& folder : folders)
        states.push_back(std::filesystem::exists(folder) ? qvl_state_of(folder) : qvl_folder_state());
    return states;
}

} // namespace

// The program runs (the app runner's); the program of this build started on
// the same folders with a set ends with its status, names the running
// program, and the running one names the start in its log and loads the set.
// Datagrams of this user that name no document it may open (too long, with a
// zero byte, not absolute) are refused by name.
TEST(one_program, a_second_start_hands_its_document_over_and_the_log_names_it)
{
    qvl_temp_resources resources;
    resources.copy_shipped_mixing();
    resources.write("handed.qvs", set_of_one_patch("handed"));
    const std::string handed = resources.folder() + "/handed.qvs";
    const qvl_temp_folder logs;
    const std::string second_log = logs.path() + "/second.log";
    EXPECT_EQ(qvl_run_app([&] {
                  qvl_recorded_log log;
                  qvl_set* set = qvl_set::instance();
                  const pid_t second = start_with_log({handed}, second_log);
                  EXPECT_EQ(qvl_child_result_within(second, qvl_wait_limit_ms), second_start_status)
                      << qvl_read_file(second_log);
                  EXPECT_NE(qvl_read_file(second_log).find(runs_already(getpid())), std::string::npos)
                      << qvl_read_file(second_log);
                  EXPECT_NE(qvl_read_file(second_log).find("It handed " + handed + " over to the running program"),
                            std::string::npos);
                  EXPECT_TRUE(qvl_run_events_until(
                      [&] { return set->current_file().GetFullPath() == wxString::FromUTF8(handed); }));
                  EXPECT_EQ(set->patch_at(0)->title(), "handed");
                  EXPECT_EQ(log.count_starting_with(wxString::Format(
                                "A second start of the program (process %d) on these user folders ended and "
                                "handed over %s, which opens here.",
                                static_cast<int>(second), handed)),
                            1u)
                      << ::testing::PrintToString(log.texts());

                  const wxString refused = wxString::Format("Refused the document that process %d handed over, as ",
                                                            static_cast<int>(getpid()));
                  const struct {
                      std::string bytes;
                      const char* why;
                  } refusals[] = {
                      {"/" + std::string(qvl_document_handover::longest_name, 'a'), "its name is longer than 4096 bytes"},
                      {std::string("/a.qvs\0b", 8), "its name holds a zero byte"},
                      {"handed.qvs", "its name is no absolute path"},
                  };
                  for (const auto& refusal : refusals) {
                      SCOPED_TRACE(refusal.why);
                      send_to_the_program(refusal.bytes);
                      EXPECT_TRUE(qvl_run_events_until([&] { return log.count_starting_with(refused + refusal.why) == 1; }))
                          << ::testing::PrintToString(log.texts());
                  }
                  EXPECT_EQ(set->current_file().GetFullPath(), wxString::FromUTF8(handed)) << "nothing else loaded";
                  wxTEST_DIALOG(the_main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
              }),
              0);
}

// Two programs started as a user starts them, on one home folder. While the
// first runs (held still, so that it writes nothing meanwhile), a second
// start given a set by a relative name ends with its status and a line that
// names the first, and leaves every file of the user's folders as it was: no
// settings, no last set, and a leftover copy of an ended program stays. The
// first then shows the set. Killed, the first keeps no start out: the next
// start shows its windows, and takes the document of a start after it.
TEST(one_program, a_second_start_touches_no_file_and_a_killed_program_keeps_no_start_out_own_display)
{
    qvl_own_display_if_asked();
    const qvl_temp_folder root;
    const std::string home = root.path() + "/home";
    std::filesystem::create_directories(home + "/.config/quorvelle");
    // Kiosk mode: a closed main window ends the program without a question.
    std::ofstream(home + "/.config/quorvelle/config.xml")
        << qvl_settings_document("<windows><misc kiosk_mode=\"1\"/><out posX=\"1250\" posY=\"700\"/></windows>");
    for (const char* name : {"second", "third"})
        std::ofstream(root.path() + "/" + name + ".qvs") << set_of_one_patch(name);
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const auto start = [&](const char* name, const std::vector<std::string>& arguments) {
        return qvl_start_user_program(built_program(), root.path(), home, root.path() + "/" + name + ".log", arguments);
    };
    const auto log_of = [&root](const char* name) { return qvl_read_file(root.path() + "/" + name + ".log"); };

    const pid_t first = start("first", {});
    ASSERT_TRUE(qvl_wait_for([&] { return the_show_plays(display); })) << log_of("first");
    const std::string leftover = home + "/.local/share/quorvelle/show.qvs.Ab12Cd.qvltmp";
    std::ofstream(leftover) << "left by a program that was killed";
    ASSERT_EQ(kill(first, SIGSTOP), 0);
    const std::vector<qvl_folder_state> before = states_of(program_folders(home));
    EXPECT_EQ(qvl_child_result_within(start("second", {"second.qvs"}), qvl_wait_limit_ms), second_start_status)
        << log_of("second");
    EXPECT_NE(log_of("second").find(runs_already(first)), std::string::npos) << log_of("second");
    const std::vector<qvl_folder_state> after = states_of(program_folders(home));
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(qvl_changed_paths(before[i], after[i]), std::vector<std::string>()) << program_folders(home)[i];
    EXPECT_TRUE(std::filesystem::exists(leftover));
    ASSERT_EQ(kill(first, SIGCONT), 0);
    EXPECT_TRUE(qvl_wait_for([&] { return main_title(display).find("second.qvs") != std::string::npos; }))
        << main_title(display);

    ASSERT_EQ(kill(first, SIGKILL), 0);
    EXPECT_EQ(qvl_child_result(first), 128 + SIGKILL);
    ASSERT_TRUE(qvl_wait_for([&] { return !qvl_program_window(display, false); }));
    const pid_t next = start("next", {});
    EXPECT_TRUE(qvl_wait_for([&] { return qvl_program_window(display, true) && qvl_program_window(display, false); }))
        << log_of("next");
    EXPECT_EQ(qvl_child_result_within(start("after", {root.path() + "/third.qvs"}), qvl_wait_limit_ms),
              second_start_status)
        << log_of("after");
    EXPECT_NE(log_of("after").find(runs_already(next)), std::string::npos) << log_of("after");
    EXPECT_TRUE(qvl_wait_for([&] { return main_title(display).find("third.qvs") != std::string::npos; }))
        << main_title(display);
    if (const std::optional<Window> main = qvl_program_window(display, false))
        qvl_close_window(display, *main);
    EXPECT_EQ(qvl_child_result_within(next, qvl_wait_limit_ms), 0) << log_of("next");
    XCloseDisplay(display);
}
