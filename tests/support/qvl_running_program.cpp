/*
 * Starts the program as a child process with a prepared environment, then watches and closes its
 * windows as a separate X client. The window list by title is the base: the search for the
 * program's windows and the dialog check both go through it, and the window found is then handed
 * to the grid reader or the close request. Windows can vanish between two requests, so the
 * functions that list and read them swap Xlib's error handler while they run. That handler is
 * shared by the whole process, so these calls must not overlap on several threads.
 */
#include "tests/support/qvl_running_program.h"

#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_test_gui.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

const char* const output_window_title = "Quorvelle Output Window";
const char* const main_window_title_start = "Quorvelle ";
const int grid_cells = 6;
const int poll_ms = 100;

// Takes the errors of requests about windows that went away between being
// listed and being asked about (the splash screen does, and every window at
// a stop), or whose pixels can no longer be read as they were unmapped or
// moved off the screen since their attributes were read, instead of Xlib's
// default handler ending the test.
int ignore_vanished_window(Display*, XErrorEvent* error)
{
    // XGetImage answers BadMatch when the window is not viewable or the area asked for lies off
    // the screen; a BadMatch from another request still fails the test.
    const bool unreadable_pixels = error->error_code == BadMatch && error->request_code == X_GetImage;
    if (error->error_code != BadWindow && !unreadable_pixels)
        ADD_FAILURE() << "X error " << int(error->error_code) << " of request " << int(error->request_code);
    // Xlib ignores the value returned; the failed call reports the error to its own caller through
    // its result.
    return 0;
}

// Requests about windows that may go away, for its life.
class vanishing_windows {
public:
    // Objects may nest, as when the dialog check calls the window list: each keeps the handler it
    // found and puts it back, so they must end in the reverse order of their making.
    explicit vanishing_windows(Display* display)
        : display_(display), previous_(XSetErrorHandler(ignore_vanished_window))
    {
    }
    ~vanishing_windows()
    {
        // Errors arrive asynchronously. The sync makes the server answer every request sent so far
        // while the tolerant handler is still in place; without it a late error would reach the
        // previous handler.
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    vanishing_windows(const vanishing_windows&) = delete;
    vanishing_windows& operator=(const vanishing_windows&) = delete;

private:
    Display* display_;
    XErrorHandler previous_;
};

} // namespace

pid_t qvl_start_user_program(const std::string& program, const std::string& working_folder,
                             const std::string& home, const std::string& log,
                             const std::vector<std::string>& arguments, const std::function<void()>& prepare)
{
    std::vector<std::string> command = {program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    // The settings below are made in the new process, so the test's own environment, output and
    // working folder stay as they are.
    return qvl_start_program(command, [&] {
        setenv("HOME", home.c_str(), 1);
        // A user's environment: the program asks for the allocator's huge
        // pages itself, starting itself again (the test programs have them).
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "GLIBC_TUNABLES"})
            unsetenv(variable);
#ifdef QVL_LSAN_SUPPRESSIONS
        setenv("ASAN_OPTIONS", QVL_ASAN_OPTIONS, 1);
        setenv("LSAN_OPTIONS", "suppressions=" QVL_LSAN_SUPPRESSIONS, 1);
#endif
        // Opened before the change of folder, so a relative log path counts from the test's
        // working folder and not from the program's.
        const int output = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(output, STDOUT_FILENO);
        dup2(output, STDERR_FILENO);
        // Ends the child at once without running the exit handlers it inherited from the test
        // process; 127 is also what a shell gives for a command it cannot run.
        if (chdir(working_folder.c_str()) != 0)
            _exit(127);
        if (prepare)
            prepare();
    });
}

bool qvl_wait_for(const std::function<bool()>& condition)
{
    // The condition is tested before the clock, so it runs at least once, and one that comes true
    // during the last sleep still counts. The limit is looked at only between calls, so a slow
    // condition can overrun it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(qvl_wait_limit_ms);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(poll_ms));
    }
    return true;
}

std::map<Window, std::string> qvl_titled_windows(Display* display)
{
    const vanishing_windows vanishing(display);
    std::map<Window, std::string> windows;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // Lists only the direct children of the root window; windows nested deeper are not looked at.
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return windows;
    for (unsigned i = 0; i < count; ++i) {
        char* name = nullptr;
        // A window without a title, or one that has gone by now, is left out of the map.
        if (XFetchName(display, children[i], &name) && name)
            windows[children[i]] = name;
        XFree(name);
    }
    XFree(children);
    return windows;
}

std::optional<Window> qvl_program_window(Display* display, bool output)
{
    // The map is ordered by window id, so the lowest id wins when several titles match.
    for (const auto& [window, title] : qvl_titled_windows(display)) {
        const bool is_output = title == output_window_title;
        // The output window's title also begins with the main window's prefix, so it has to be
        // excluded when the main window is wanted. Searching backwards from position 0 makes rfind
        // a test for the prefix.
        if (output ? is_output : !is_output && title.rfind(main_window_title_start, 0) == 0)
            return window;
    }
    return std::nullopt;
}

std::vector<std::array<uint8_t, 3>> qvl_window_grid(Display* display, Window window)
{
    const vanishing_windows vanishing(display);
    std::vector<std::array<uint8_t, 3>> grid;
    XWindowAttributes attributes{};
    // Only a viewable window has pixels to read; it may still be unmapped before the next request,
    // in which case the image is null and the grid stays empty.
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return grid;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image)
        return grid;
    for (int i = 1; i <= grid_cells; ++i)
        for (int j = 1; j <= grid_cells; ++j) {
            // The points lie at sevenths of the width and height, which keeps them off the edges:
            // a width of 700 is read at 100, 200 and so on up to 600. The list runs column by
            // column, top to bottom.
            const unsigned long pixel = XGetPixel(image, attributes.width * i / (grid_cells + 1),
                                                  attributes.height * j / (grid_cells + 1));
            // The shifts expect eight bits a channel, with red from bit 16, green from bit 8 and
            // blue from bit 0.
            grid.push_back({static_cast<uint8_t>((pixel & image->red_mask) >> 16),
                            static_cast<uint8_t>((pixel & image->green_mask) >> 8),
                            static_cast<uint8_t>(pixel & image->blue_mask)});
        }
    XDestroyImage(image);
    return grid;
}

bool qvl_window_shows_a_picture(Display* display, Window window)
{
    const auto grid = qvl_window_grid(display, window);
    // An empty grid gives a set of size 0, so a window that is not viewable counts as showing no
    // picture.
    return std::set<std::array<uint8_t, 3>>(grid.begin(), grid.end()).size() > 1;
}

bool qvl_a_dialog_shows(Display* display)
{
    const Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    const Atom dialog = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    const vanishing_windows vanishing(display);
    for (const auto& [window, title] : qvl_titled_windows(display)) {
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        // Asks for one item only, so a window that lists several types is judged by its first.
        if (XGetWindowProperty(display, window, type, 0, 1, False, XA_ATOM, &actual, &format, &count, &after,
                               &data) != Success)
            continue;
        // Xlib hands out items of format 32 as longs, whatever the size of a long, which is why
        // the data can be read as an Atom. Data is null or the count is 0 when the window lacks
        // the property.
        const bool is_dialog = data && count == 1 && *reinterpret_cast<Atom*>(data) == dialog;
        XFree(data);
        XWindowAttributes attributes{};
        if (is_dialog && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
            return true;
    }
    return false;
}

void qvl_close_window(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, which then decides itself whether to close.
    XSendEvent(display, window, False, NoEventMask, &event);
    // Sending only queues the request; without the flush it could wait in the buffer while the
    // test polls for the window to go.
    XFlush(display);
}
