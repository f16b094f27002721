// The program as cmake --install lays it out: installed into a temporary
// prefix and run from there with a home folder of its own, as a new user
// starts it from the desktop.
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_private_display.h"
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
#include <map>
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

const char* const output_window_title = "Quorvelle Output Window";
const char* const main_window_title_start = "Quorvelle ";

// Every file below the folder with its size and time of change.
using tree_state = std::map<std::string, std::pair<uintmax_t, std::filesystem::file_time_type>>;

tree_state state_of(const std::string& folder)
{
    tree_state state;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const bool file = entry.is_regular_file();
        state[entry.path().string()] = {file ? entry.file_size() : 0, entry.last_write_time()};
    }
    return state;
}

// The paths that are new, gone or changed between the two states.
std::vector<std::string> changed_paths(const tree_state& before, const tree_state& after)
{
    std::vector<std::string> changed;
    for (const auto& [path, state] : after) {
        const auto earlier = before.find(path);
        if (earlier == before.end() || earlier->second != state)
            changed.push_back(path);
    }
    for (const auto& [path, state] : before)
        if (after.count(path) == 0)
            changed.push_back(path);
    return changed;
}

// Runs the command with its output in the log file; its exit code.
int run_logged(const std::string& command, const std::string& log)
{
    return std::system((command + " >'" + log + "' 2>&1").c_str());
}

// Takes the errors of requests about windows that went away between being
// listed and being asked about (the splash screen does), instead of Xlib's
// default handler ending the test.
int ignore_vanished_window(Display*, XErrorEvent* error)
{
    if (error->error_code != BadWindow)
        ADD_FAILURE() << "X error " << int(error->error_code) << " of request " << int(error->request_code);
    return 0;
}

// Requests about windows that may go away, for its life.
class vanishing_windows {
public:
    explicit vanishing_windows(Display* display)
        : display_(display), previous_(XSetErrorHandler(ignore_vanished_window))
    {
    }
    ~vanishing_windows()
    {
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    vanishing_windows(const vanishing_windows&) = delete;
    vanishing_windows& operator=(const vanishing_windows&) = delete;

private:
    Display* display_;
    XErrorHandler previous_;
};

// The top-level X windows and their titles.
std::map<Window, std::string> titled_windows(Display* display)
{
    const vanishing_windows vanishing(display);
    std::map<Window, std::string> windows;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return windows;
    for (unsigned i = 0; i < count; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name)
            windows[children[i]] = name;
        XFree(name);
    }
    XFree(children);
    return windows;
}

std::optional<Window> window_titled(Display* display, bool output)
{
    for (const auto& [window, title] : titled_windows(display)) {
        const bool is_output = title == output_window_title;
        if (output ? is_output : !is_output && title.rfind(main_window_title_start, 0) == 0)
            return window;
    }
    return std::nullopt;
}

// The window's pixels on a 6 x 6 grid, as the screen shows them; empty when
// the window is not (yet) viewable.
std::vector<std::array<uint8_t, 3>> window_grid(Display* display, Window window)
{
    std::vector<std::array<uint8_t, 3>> grid;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return grid;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image)
        return grid;
    for (int i = 1; i <= 6; ++i)
        for (int j = 1; j <= 6; ++j) {
            const unsigned long pixel = XGetPixel(image, attributes.width * i / 7, attributes.height * j / 7);
            grid.push_back({static_cast<uint8_t>((pixel & image->red_mask) >> 16),
                            static_cast<uint8_t>((pixel & image->green_mask) >> 8),
                            static_cast<uint8_t>(pixel & image->blue_mask)});
        }
    XDestroyImage(image);
    return grid;
}

bool wait_for(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(qvl_wait_limit_ms);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// Asks the window to close, as the window manager's close button does.
void close_window(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

// Starts the program with the home folder given, the working folder and its
// output in the log; the user's folders are those of the home folder.
pid_t start_program(const std::string& program, const std::string& working_folder, const std::string& home,
                    const std::string& log)
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        setenv("HOME", home.c_str(), 1);
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            unsetenv(variable);
#ifdef QVL_LSAN_SUPPRESSIONS
        setenv("ASAN_OPTIONS", "intercept_tls_get_addr=0:suppressions=" QVL_ASAN_SUPPRESSIONS, 1);
        setenv("LSAN_OPTIONS", "suppressions=" QVL_LSAN_SUPPRESSIONS, 1);
#endif
        const int output = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(output, STDOUT_FILENO);
        dup2(output, STDERR_FILENO);
        if (chdir(working_folder.c_str()) != 0)
            _exit(127);
        qvl_exec({program});
    }
    return child;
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
    const bool found = wait_for([&] { return (main_window = window_titled(display, false)).has_value(); });
    if (found)
        close_window(display, *main_window);
    XCloseDisplay(display);
    return found;
}

// The child's exit code once it ends within the wait limit; it is killed
// otherwise.
int result_of(pid_t child)
{
    int status = 0;
    if (!wait_for([&] { return waitpid(child, &status, WNOHANG) == child; })) {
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
    const tree_state installed = state_of(prefix);
    const std::string log = root.path() + "/quorvelle.log";
    const pid_t program = start_program(prefix + "/bin/quorvelle", prefix, home, log);
    ASSERT_GT(program, 0);
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    std::optional<Window> output;
    EXPECT_TRUE(wait_for([&] {
        output = window_titled(display, true);
        if (!output)
            return false;
        const auto grid = window_grid(display, *output);
        return std::set<std::array<uint8_t, 3>>(grid.begin(), grid.end()).size() > 1;
    })) << "the output shows a picture";
    if (output) {
        const auto first = window_grid(display, *output);
        EXPECT_TRUE(wait_for([&] { return window_grid(display, *output) != first; })) << "the demo plays on";
    }
    EXPECT_TRUE(maps_file(program, prefix + "/lib/quorvelle/libqvl_ftd2xx.so"))
        << "the USB serial interface library, loaded from beside the program";
    XCloseDisplay(display);
    EXPECT_TRUE(close_main_window());
    EXPECT_EQ(result_of(program), 0) << qvl_read_file(log);

    EXPECT_EQ(changed_paths(installed, state_of(prefix)), std::vector<std::string>()) << "nothing below the prefix";
    EXPECT_NE(qvl_read_file(home + "/.config/quorvelle/config.xml").find("runcount=\"1\""), std::string::npos);
    EXPECT_FALSE(qvl_read_file(home + "/.local/share/quorvelle/demo.qvs").empty()) << "the user's copy of the demo";
    EXPECT_TRUE(std::filesystem::is_directory(home + "/.cache/quorvelle/cache")) << "the frame cache";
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
    const pid_t program = start_program(std::string(QVL_BUILD_FOLDER) + "/bin/quorvelle", root.path(), home, log);
    ASSERT_GT(program, 0);
    const std::string library =
        std::filesystem::canonical(QVL_BUILD_FOLDER).string() + "/lib/quorvelle/libqvl_ftd2xx.so";
    EXPECT_TRUE(wait_for([&] { return maps_file(program, library); })) << qvl_read_file(log);
    EXPECT_TRUE(close_main_window());
    EXPECT_EQ(result_of(program), 0) << qvl_read_file(log);
}
