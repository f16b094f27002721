#pragma once
// The application object: runs start-up and exit, and is where every
// subsystem finds the main window, the output window, the log window and the
// capture menu.
#include "core/qvl_globals.h"
#include "core/qvl_shell.h"

#include <wx/app.h>
#include <wx/string.h>

#include <memory>
#include <vector>

class qvlFrame;
class qvlGLCanvas;
class qvlSlaveframe;
class qvl_logwindow;
class wxLocale;
class wxMenu;
class wxTimer;

class qvlApp : public wxApp, public qvl_shell {
public:
    qvlApp();
    ~qvlApp() override;
    bool OnInit() override;
    int OnExit() override;
    // The document the operating system asks the program to open.
    void MacOpenFile(const wxString& file_name);

    qvlFrame* main_frame() const { return main_frame_; }
    qvlSlaveframe* output_frame() const { return output_frame_; }
    qvl_logwindow* log_window() const { return log_window_; }
    wxMenu* capture_menu() const { return capture_menu_; }

    // The shell's services for the layers below it.
    wxFrame* main_window() const override;
    wxWindow* main_canvas_window() const override;
    wxTopLevelWindow* output_window() const override;
    void make_main_context_current() override;
    void set_clock(int64_t milliseconds) override;
    void shift_clock(int64_t milliseconds) override;
    long uptime() const override;
    int64_t sync_hold() const override;
    bool only_warps_checked() const override;
    void load_showfile(const wxString& name, qvl_load_origin origin) override;
    bool run_kiosk_dialog() override;

    void show_output_window(bool show);
    bool fixed_frame_times_off() const;
    bool record_before_keystone() const override;
    void get_render_size(int& width, int& height) const;
    void render_size(int& width, int& height) const { get_render_size(width, height); }
    void render_texcoord_max(double& u, double& v) const;

    wxString make_title() const;
    // The open show's file, in the title without the unsaved mark.
    void set_document_name(const wxString& name) override;
    const wxString& document_name() const { return document_name_; }
    // The title marks the show unsaved ("*") or saved.
    void show_saved_state(bool saved) override;
    // The title marks the keystone layout's unsaved changes as the show's.
    void show_keystone_saved_state(bool saved);
    bool has_unsaved_changes() const { return unsaved_; }
    void init_locale();
    void log_remote_line(const wxString& text) override;

private:
    void create_windows();
    void create_output_window();
    // Opens the start document, or what a start without one plays when
    // there is none or it cannot be loaded; then runs the start-up IO
    // command and the system start event.
    void open_start_show();
    // Tells the errors (qvl_held_errors) once the show has played a few
    // frames.
    void tell_once_the_show_plays(std::vector<wxString> errors);

    wxMenu* capture_menu_ = nullptr;
    wxString file_to_open_;
    qvlFrame* main_frame_ = nullptr;
    qvlSlaveframe* output_frame_ = nullptr;
    wxString document_name_;
    bool unsaved_ = false;
    bool keystone_unsaved_ = false;
    wxLocale* locale_ = nullptr;
    bool catalogue_loaded_ = false;
    qvl_logwindow* log_window_ = nullptr;
    std::unique_ptr<wxTimer> refusal_timer_;

    friend class qvlFrame;
};

// The application object; none while the program's own application does not
// run (as in tests of single parts).
qvlApp* the_app();

// The main window and its canvas while the program runs; none before start-up
// has made them, after shutdown and where the application object does not run.
qvlFrame* the_main_frame();
qvlGLCanvas* the_main_canvas();

// The branding text of branding.txt in the settings folder (read once).
wxString read_branding();

// Program entry: hands the arguments to the windowing library.
int app_main(int argc, char** argv);
