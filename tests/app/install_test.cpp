// The program as cmake --install lays it out: installed into a temporary
// prefix and run from there with a home folder of its own, as a new user
// starts it from the desktop.
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_folder_state.h"
#include "tests/support/qvl_private_display.h"
#include "tests/support/qvl_running_program.h"
#include "tests/support/qvl_temp_folder.h"
#include "tests/support/qvl_test_files.h"
#include "tests/support/qvl_test_gui.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs the command with its output in the log file; its exit code.
int run_logged(const std::string& command, const std::string& log)
{
    return std::system((command + " >'" + log + "' 2>&1").c_str());
}

// Settings of a home folder in which the program ends without a question
// (kiosk mode) and looks for the DMX widget at the start.
void write_kiosk_config(const std::string& home)
{
    std::filesystem::create_directories(home + "/.config/quorvelle");
    std::ofstream(home + "/.config/quorvelle/config.xml")
        << "<QuorvelleConfiguration20><Configuration0><windows><misc kiosk_mode=\"1\"/></windows>"
           "<io><dmx connectonstart=\"1\"/></io></Configuration0></QuorvelleConfiguration20>";
}

// Whether the running process has the file mapped.
bool maps_file(pid_t process, const std::string& file)
{
    return qvl_read_file("/proc/" + std::to_string(process) + "/maps").find(file) != std::string::npos;
}

// Closes the program's main window once it shows; whether there was one.
bool close_main_window()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    std::optional<Window> main_window;
    const bool found = qvl_wait_for([&] { return (main_window = qvl_program_window(display, false)).has_value(); });
    if (found)
        qvl_close_window(display, *main_window);
    XCloseDisplay(display);
    return found;
}

// The child's exit code once it ends within the wait limit; it is killed
// otherwise.
int result_of(pid_t child)
{
    int status = 0;
    if (!qvl_wait_for([&] { return waitpid(child, &status, WNOHANG) == child; })) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

// Installed, the program plays the demo show, loads the USB serial interface
// library by its default path and writes nothing below its prefix; the
// desktop entry is valid.
TEST(install, an_installed_program_plays_the_demo_and_writes_only_into_the_home_folder_own_display)
{
    qvl_own_display_if_asked();
    const qvl_temp_folder root;
    const std::string prefix = root.path() + "/prefix";
    const std::string home = root.path() + "/home";
    ASSERT_EQ(run_logged(std::string("'") + QVL_CMAKE + "' --install '" + QVL_BUILD_FOLDER + "' --prefix '" + prefix +
                             "'",
                         root.path() + "/install.log"),
              0)
        << qvl_read_file(root.path() + "/install.log");
    for (const char* installed :
         {"bin/quorvelle", "lib/quorvelle/libqvl_ftd2xx.so", "share/quorvelle/demo/demo.qvs",
          "share/quorvelle/skin/default.bmp", "share/applications/quorvelle.desktop",
          "share/icons/hicolor/256x256/apps/quorvelle.png", "share/mime/packages/quorvelle.xml"})
        EXPECT_TRUE(std::filesystem::exists(prefix + "/" + installed)) << installed;
    EXPECT_EQ(run_logged("desktop-file-validate '" + prefix + "/share/applications/quorvelle.desktop'",
                         root.path() + "/validate.log"),
              0)
        << qvl_read_file(root.path() + "/validate.log");

    write_kiosk_config(home);
    const qvl_folder_state installed = qvl_state_of(prefix);
    const std::string log = root.path() + "/quorvelle.log";
    const pid_t program = qvl_start_user_program(prefix + "/bin/quorvelle", prefix, home, log);
    ASSERT_GT(program, 0);
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    std::optional<Window> output;
    EXPECT_TRUE(qvl_wait_for([&] {
        output = qvl_program_window(display, true);
        if (!output)
            return false;
        return qvl_window_shows_a_picture(display, *output);
    })) << "the output shows a picture";
    if (output) {
        const auto first = qvl_window_grid(display, *output);
        EXPECT_TRUE(qvl_wait_for([&] { return qvl_window_grid(display, *output) != first; })) << "the demo plays on";
    }
    EXPECT_TRUE(maps_file(program, prefix + "/lib/quorvelle/libqvl_ftd2xx.so"))
        << "the USB serial interface library, loaded from beside the program";
    XCloseDisplay(display);
    EXPECT_TRUE(close_main_window());
    EXPECT_EQ(result_of(program), 0) << qvl_read_file(log);

    EXPECT_EQ(qvl_changed_paths(installed, qvl_state_of(prefix)), std::vector<std::string>()) << "nothing below the prefix";
    EXPECT_NE(qvl_read_file(home + "/.config/quorvelle/config.xml").find("runcount=\"1\""), std::string::npos);
    EXPECT_FALSE(qvl_read_file(home + "/.local/share/quorvelle/demo.qvs").empty()) << "the user's copy of the demo";
    EXPECT_TRUE(std::filesystem::is_directory(home + "/.cache/quorvelle/cache")) << "the frame cache";
}

// An install into a prefix brings the desktop's type and application caches
// there up to date; a staged one (DESTDIR, as a package is built) writes only
// below the stage and leaves the live prefix as it was, caches included.
TEST(install, a_staged_install_leaves_the_caches_of_the_live_prefix_alone)
{
    const struct {
        const char* name;
        bool staged;
    } cases[] = {{"installed", false}, {"staged", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qvl_temp_folder root;
        const std::string prefix = root.path() + "/prefix";
        const std::string stage = root.path() + "/stage";
        // A live prefix that other programs' types and entries are in already.
        for (const char* folder : {"/share/mime/packages", "/share/applications"})
            std::filesystem::create_directories(prefix + folder);
        const qvl_folder_state live = qvl_state_of(prefix);
        const std::string log = root.path() + "/install.log";
        ASSERT_EQ(run_logged((c.staged ? "DESTDIR='" + stage + "' " : std::string()) + "'" + QVL_CMAKE +
                                 "' --install '" + QVL_BUILD_FOLDER + "' --prefix '" + prefix + "'",
                             log),
                  0)
            << qvl_read_file(log);
        const std::string installed = c.staged ? stage + prefix : prefix;
        EXPECT_TRUE(std::filesystem::exists(installed + "/share/mime/packages/quorvelle.xml"));
        EXPECT_TRUE(std::filesystem::exists(installed + "/share/applications/quorvelle.desktop"));
        for (const char* cache : {"/share/mime/mime.cache", "/share/applications/mimeinfo.cache"}) {
            EXPECT_EQ(std::filesystem::exists(prefix + cache), !c.staged) << cache;
            EXPECT_FALSE(c.staged && std::filesystem::exists(installed + cache)) << cache << " in the stage";
        }
        if (c.staged) {
            EXPECT_EQ(qvl_changed_paths(live, qvl_state_of(prefix)), std::vector<std::string>()) << "the live prefix";
        }
    }
}

// The program in the build tree loads the library of the build tree by the
// same default path.
TEST(install, the_built_program_loads_the_library_of_its_build_tree_own_display)
{
    qvl_own_display_if_asked();
    const qvl_temp_folder root;
    const std::string home = root.path() + "/home";
    write_kiosk_config(home);
    const std::string log = root.path() + "/quorvelle.log";
    const pid_t program = qvl_start_user_program(std::string(QVL_BUILD_FOLDER) + "/bin/quorvelle", root.path(), home, log);
    ASSERT_GT(program, 0);
    const std::string library =
        std::filesystem::canonical(QVL_BUILD_FOLDER).string() + "/lib/quorvelle/libqvl_ftd2xx.so";
    EXPECT_TRUE(qvl_wait_for([&] { return maps_file(program, library); })) << qvl_read_file(log);
    EXPECT_TRUE(close_main_window());
    EXPECT_EQ(result_of(program), 0) << qvl_read_file(log);
}
