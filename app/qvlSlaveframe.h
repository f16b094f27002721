#pragma once
// The output window: a plain frame holding the output canvas; the user cannot
// close it, and keys typed into it go to the main canvas.
#include <wx/frame.h>

class qvlGLSlaveCanvas;

class qvlSlaveframe : public wxFrame {
public:
    qvlSlaveframe(wxWindow* parent, const wxString& title, const wxPoint& position,
                  const wxSize& size, long style);

    qvlGLSlaveCanvas* canvas() const { return canvas_; }
    void set_canvas(qvlGLSlaveCanvas* canvas) { canvas_ = canvas; }
    void SetFocus() override;

private:
    void on_close(wxCloseEvent& event);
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
