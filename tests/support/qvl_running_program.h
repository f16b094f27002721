#pragma once
// The program as a user runs it: the built or installed program started as a
// process of its own with a home folder of its own, and what its windows
// show on the X server as another client sees them.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>
#include <sys/types.h>

// The X client library's own names, without its macros (which clash with the
// test framework's names).
struct _XDisplay;
typedef struct _XDisplay Display;
typedef unsigned long Window;

// Starts the program with the home folder given (the user's folders are those
// of the home folder), the working folder and its output in the log, and the
// arguments after its name; ends with the test process. The preparation runs
// in the new process last before the program (e.g. to send it a signal).
pid_t qvl_start_user_program(const std::string& program, const std::string& working_folder,
                             const std::string& home, const std::string& log,
                             const std::vector<std::string>& arguments = {},
                             const std::function<void()>& prepare = {});

// Polls the condition until it holds, at most qvl_wait_limit_ms; whether it did.
bool qvl_wait_for(const std::function<bool()>& condition);

// The top-level X windows and their titles.
std::map<Window, std::string> qvl_titled_windows(Display* display);
// The program's output window, or its main window.
std::optional<Window> qvl_program_window(Display* display, bool output);
// The window's pixels on a 6 x 6 grid, as the screen shows them; empty when
// the window is not (yet) viewable.
std::vector<std::array<uint8_t, 3>> qvl_window_grid(Display* display, Window window);
// Whether the window shows a picture: more than one colour on its grid.
bool qvl_window_shows_a_picture(Display* display, Window window);
// Whether a dialog of the program shows (a window of the dialog type, as the
// toolkit marks its boxes and dialogs).
bool qvl_a_dialog_shows(Display* display);
// Asks the window to close, as the window manager's close button does.
void qvl_close_window(Display* display, Window window);
