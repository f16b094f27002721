#pragma once
// What the layers below the shell ask of it: its windows, the global clock of
// the main canvas, the document the title names and the documents it opens.
// The application object is the shell; there is none while it does not run
// (as in tests of single parts), and then each caller does without.
#include <wx/string.h>

#include <cstdint>

class wxFrame;
class wxTopLevelWindow;
class wxWindow;

// Where a document load comes from: the operator at this machine, or a
// remote command, which must never wait for an answer in a dialog.
enum class qvl_load_origin { local, remote };

class qvl_shell {
public:
    virtual ~qvl_shell() = default;

    // The main window, the parent of dialogs, and its canvas; none before
    // start-up made them and after shutdown.
    virtual wxFrame* main_window() const = 0;
    virtual wxWindow* main_canvas_window() const = 0;
    // The output window; none while there is none.
    virtual wxTopLevelWindow* output_window() const = 0;
    // Makes the main canvas's OpenGL context current, when there is one.
    virtual void make_main_context_current() = 0;

    // The global clock of the main canvas; without a canvas the setters do
    // nothing and the readers give 0.
    virtual void set_clock(int64_t milliseconds) = 0;
    virtual void shift_clock(int64_t milliseconds) = 0;
    virtual long uptime() const = 0;
    virtual int64_t sync_hold() const = 0;

    // Capture and performance menu items.
    virtual bool record_before_keystone() const = 0;
    virtual bool only_warps_checked() const = 0;

    // The document the window title names, and whether it is saved.
    virtual void set_document_name(const wxString& name) = 0;
    virtual void show_saved_state(bool saved) = 0;
    // A line of a remote machine's log, for the log window.
    virtual void log_remote_line(const wxString& text) = 0;
    // Opens a set, a packed show or a show-file list.
    virtual void load_showfile(const wxString& name, qvl_load_origin origin) = 0;
    // Runs the kiosk dialog; true when the operator left kiosk mode.
    virtual bool run_kiosk_dialog() = 0;
};

// The running program's shell; none where the application object does not run.
qvl_shell* the_shell();

// The main window as the parent of dialogs; none where there is no shell or
// no main window yet.
wxWindow* the_main_window();

// The main canvas; none where there is no shell or no canvas yet.
wxWindow* the_main_canvas_window();

// Whether the setting of kiosk mode is on: no window then opens by itself,
// and what the program meets goes to the log.
bool kiosk_mode_set();

// Whether a dialog may ask the operator now: there is a main window, kiosk
// mode is off and no message of another program is being handled (whoever
// sent a remote command sees no dialog, and the show must not wait for one).
bool operator_can_answer();
// Whether the operator is away from a question whatever windows there are:
// kiosk mode, or a message of another program being handled. A question
// asked without a parent window (one that works before the main window
// exists) waits for the operator only then.
bool operator_is_away();

// The render size of the running program; where the application object
// does not run (single parts, tests) the one the settings give.
void current_render_size(int& width, int& height);

// The render size for an output window: its client size while it is shown
// and not iconised, else the stored size; the settings' own render size when
// they ask for a different one. Each side at least 1.
void render_size_for(const wxTopLevelWindow* output, int& width, int& height);

// The texture coordinates of the render size's corner in its power-of-two
// texture.
void render_texcoord_max(double& u, double& v);
