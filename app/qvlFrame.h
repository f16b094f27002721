#pragma once
// The main window: holds the main canvas, carries the menu bar and routes the
// window-level events.
#include <wx/docview.h>
#include <wx/frame.h>

class qvlGLCanvas;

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

    // Asks, checks the password, stores the window geometry and tears the
    // object graph down.
    void shut_down();

    // Position and size for creating the main window, and the placement once
    // the object graph exists.
    static void initial_geometry(wxPoint& position, wxSize& size);
    void place_windows();

private:
    void on_activate(wxActivateEvent& event);
    void on_close(wxCloseEvent& event);
    void on_erase_background(wxEraseEvent& event);
    void on_move(wxMoveEvent& event);
    void on_exit(wxCommandEvent& event);
    void on_show_log_window(wxCommandEvent& event);
    void on_undo(wxCommandEvent& event);
    void on_redo(wxCommandEvent& event);
    void tear_down();

    qvlGLCanvas* canvas_ = nullptr;
    wxFileHistory file_history_{9, wxID_FILE1};

    wxDECLARE_EVENT_TABLE();
};
