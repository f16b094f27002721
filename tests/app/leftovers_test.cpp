// What instances of the program that were killed left behind: temporary
// copies of files being saved and private temporary folders. The next start
// removes them, but not what an instance that still runs holds, nor files of
// the user that only look alike.
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "core/qvl_leftovers.h"
#include "core/qvl_private_tempfolder.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_temp_folder.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_files.h"
#include "tests/support/qvl_test_gui.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The files that an instance saving its show, its set and its settings and
// using a private temporary folder has in hand at a moment: the temporary
// copies of the three files and the folder (with a file in it).
std::vector<std::string> files_in_hand(const qvl_temp_resources& resources, const std::string& shows)
{
    std::vector<std::string> paths;
    for (const std::string& target :
         {resources.data_folder() + "/demo.qvs", shows + "/show.qvl", resources.config_file()}) {
        std::string copy;
        const int descriptor = create_temporary_copy(target, copy);
        EXPECT_GE(descriptor, 0) << target;
        EXPECT_EQ(write(descriptor, "half", 4), 4);
        paths.push_back(copy);
    }
    const std::string folder = private_temp_folder().utf8_string();
    EXPECT_FALSE(folder.empty());
    std::ofstream(folder + "picture.png") << "picture";
    paths.push_back(folder);
    return paths;
}

// Sends the lines over the pipe.
void tell(int pipe_end, const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    EXPECT_EQ(write(pipe_end, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

// The lines that came over the pipe until its other end closed.
std::vector<std::string> heard(int pipe_end)
{
    std::string text;
    char buffer[256];
    for (ssize_t got; (got = read(pipe_end, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(got));
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

} // namespace

TEST(leftovers, a_start_removes_what_killed_instances_left_and_keeps_what_running_ones_hold)
{
    qvl_temp_resources resources;
    const qvl_temp_folder shows;
    // The packed show was last saved outside the user's folders.
    resources.write_settings("config.xml", "<QuorvelleConfiguration20><Configuration0><filesaving><lastfile>"
                                           "<editor lastdirname=\"" + shows.path() + "/\" lastfilename=\"show.qvl\"/>"
                                           "</lastfile></filesaving></Configuration0></QuorvelleConfiguration20>");
    fs::create_directories(resources.data_folder());
    // Files of the user whose names come close.
    const std::vector<std::string> users_files{resources.data_folder() + "/demo.qvs.backup",
                                               resources.data_folder() + "/demo.qvs.Ab12Cd",
                                               shows.path() + "/show.qvl.Ab12Cd.qvltmp.keep"};
    for (const std::string& file : users_files)
        std::ofstream(file) << "mine";

    int killed_report[2];
    ASSERT_EQ(pipe(killed_report), 0);
    EXPECT_EQ(qvl_run_in_child([&] {
                  close(killed_report[0]);
                  tell(killed_report[1], files_in_hand(resources, shows.path()));
                  raise(SIGKILL);
              }),
              128 + SIGKILL);
    close(killed_report[1]);
    const std::vector<std::string> left = heard(killed_report[0]);
    close(killed_report[0]);

    int running_report[2], running_end[2];
    ASSERT_EQ(pipe(running_report), 0);
    ASSERT_EQ(pipe(running_end), 0);
    const pid_t running = qvl_start_in_child([&] {
        close(running_report[0]);
        close(running_end[1]);
        tell(running_report[1], files_in_hand(resources, shows.path()));
        close(running_report[1]);
        heard(running_end[0]);
    });
    close(running_report[1]);
    close(running_end[0]);
    const std::vector<std::string> held = heard(running_report[0]);
    close(running_report[0]);
    ASSERT_EQ(left.size(), 4u);
    ASSERT_EQ(held.size(), 4u);
    for (const std::string& path : left)
        ASSERT_TRUE(fs::exists(path)) << path;

    EXPECT_EQ(qvl_run_app([] {
                  wxTEST_DIALOG(the_main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
              }),
              0);
    for (const std::string& path : left)
        EXPECT_FALSE(fs::exists(path)) << path << " was left by an instance that was killed";
    for (const std::string& path : held)
        EXPECT_TRUE(fs::exists(path)) << path << " is held by an instance that runs";
    for (const std::string& file : users_files)
        EXPECT_EQ(qvl_read_file(file), "mine") << file;
    close(running_end[1]);
    EXPECT_EQ(qvl_child_result(running), 0);
}
