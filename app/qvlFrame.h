#pragma once
// The main window: holds the main canvas, carries the menu bar and routes the
// window-level events.
#include "app/qvl_neighbour_services.h"
#include "core/qvl_shell.h"

#include <wx/docview.h>
#include <wx/frame.h>

#include <vector>

class qvlGLCanvas;
class qvl_settings;
class qvl_dialogshowfile;

class qvlFrame : public wxFrame {
public:
    qvlFrame(wxWindow* parent, const wxString& title, const wxPoint& position, const wxSize& size,
             long style);
    ~qvlFrame() override;

    qvlGLCanvas* canvas() const { return canvas_; }
    void set_canvas(qvlGLCanvas* canvas) { canvas_ = canvas; }
    void SetFocus() override;

    // Builds the menu bar, attaches it and returns the capture menu.
    wxMenu* build_menu_bar();
    // Whether "Do only warps" is checked (false without a menu bar).
    bool only_warps_checked() const;

    // Asks (with unsaved changes: save them, do not, or go on), checks the
    // password, stores the window geometry and tears the object graph down.
    void shut_down();
    // The shutdown without the question and the password: stores the window
    // geometry and tears the object graph down.
    void close_program();

    // Position and size for creating the main window, and the placement once
    // the object graph exists: where the window was left (its position and
    // outer size, stored whenever they change) unless the settings specify
    // its place.
    static void initial_geometry(wxPoint& position, wxSize& size);
    void place_windows();

    // Opens a document by name: a set (".qvs"), a packed show (".qvl"), a
    // preload bank, keystone layout or playlist by its own loader, or a
    // show-file list; an empty name opens /windows/misc/ defaultshowfile.
    // Whether it loaded (a show-file list: whether the list could be read).
    bool load_showfile(const wxString& name, qvl_load_origin origin = qvl_load_origin::local);
    // A start that has nothing else to show (a start set asked for but
    // neither it nor a last set loaded, and no document that loaded) plays
    // the demo show, the user's own copy of it; any other start leaves the
    // set as it is.
    void open_demo_at_first_start();
    // Writes a show-file list from the dialog's seven fields.
    void save_showfile(const qvl_dialogshowfile& dialog, const wxString& name);
    // Puts the path at the front of the recent list and stores the list.
    void add_recent_file(const wxString& path);
    const wxFileHistory& file_history() const { return file_history_; }

private:
    // Takes the client size and position that the settings specify.
    void take_specified_geometry(qvl_settings& settings);
    void on_activate(wxActivateEvent& event);
    void on_close(wxCloseEvent& event);
    void on_erase_background(wxEraseEvent& event);
    void on_move(wxMoveEvent& event);
    void on_size(wxSizeEvent& event);
    // Stores the position and outer size, unless the window is iconised,
    // maximised or full screen.
    void remember_geometry();
    void on_exit(wxCommandEvent& event);
    void on_show_log_window(wxCommandEvent& event);
    void on_undo(wxCommandEvent& event);
    void on_redo(wxCommandEvent& event);
    void on_load(wxCommandEvent& event);
    void on_save(wxCommandEvent& event);
    void on_save_as(wxCommandEvent& event);
    void on_load_set(wxCommandEvent& event);
    void on_open_movie(wxCommandEvent& event);
    void on_go_kiosk_mode(wxCommandEvent& event);
    void on_make_screenshot(wxCommandEvent& event);
    void on_check_for_update(wxCommandEvent& event);
    void on_load_showfile(wxCommandEvent& event);
    void on_edit_showfile(wxCommandEvent& event);
    void on_create_showfile(wxCommandEvent& event);
    void on_recent_file(wxCommandEvent& event);
    void on_neighbour_item(wxCommandEvent& event);
    void on_settings_item(wxCommandEvent& event);
    // The members of a show-file list, in load order: at once with a
    // progress window for the operator, each in a frame step of its own for
    // a remote request.
    bool load_showfile_members(const wxString& name, qvl_load_origin origin);
    // Whether the operator goes on with the shutdown.
    bool shutdown_confirmed();
    bool unsaved_work_handled(const std::vector<unsaved_document>& unsaved);
    void tear_down();

    qvlGLCanvas* canvas_ = nullptr;
    wxFileHistory file_history_{9, wxID_FILE1};

    wxDECLARE_EVENT_TABLE();
};
