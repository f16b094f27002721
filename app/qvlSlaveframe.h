#pragma once
// The output window: a plain frame holding the output canvas; the user cannot
// close it, and keys typed into it go to the main canvas. Its client size and
// place are the settings /windows/out/ sizeX, sizeY, posX and posY.
#include <wx/frame.h>

#include <vector>

class qvlGLSlaveCanvas;

class qvlSlaveframe : public wxFrame {
public:
    qvlSlaveframe(wxWindow* parent, const wxString& title, const wxPoint& position,
                  const wxSize& size, long style);

    qvlGLSlaveCanvas* canvas() const { return canvas_; }
    void set_canvas(qvlGLSlaveCanvas* canvas) { canvas_ = canvas; }
    void SetFocus() override;

    // Gives the window its stored client size and place; a first start,
    // which has no place stored yet, puts it beside the main window, wholly
    // on one screen. Moves and size changes after the start are stored.
    void place(const wxRect& main_window);

    // Where a window of the size goes beside the main window, wholly inside
    // one of the screen areas: right of it, else left, below or above, on
    // the first area where it fits; else the top right corner of the first
    // area.
    static wxPoint place_beside(const wxRect& main_window, const wxSize& size, const std::vector<wxRect>& areas);

private:
    void on_close(wxCloseEvent& event);
    void on_move(wxMoveEvent& event);
    void on_size(wxSizeEvent& event);
    void remember_geometry();
    void on_erase_background(wxEraseEvent& event);
    void on_key_down(wxKeyEvent& event);
    void on_key_up(wxKeyEvent& event);

    qvlGLSlaveCanvas* canvas_ = nullptr;

    wxDECLARE_EVENT_TABLE();
};

// Runs the main canvas's key-down handling for a key typed elsewhere.
void qvl_forward_key_down(wxKeyEvent& event);
// Runs the main canvas's key-up handling for a key released elsewhere.
void qvl_forward_key_up(wxKeyEvent& event);
