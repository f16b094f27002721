#pragma once
// The output canvas: draws the output stage's keystoned texture over the whole
// output window, in a context that shares its objects with the main canvas.
#include <GL/glew.h> // before any other OpenGL header
#include <wx/glcanvas.h>

#include <memory>

class qvlGLSlaveCanvas : public wxGLCanvas {
public:
    qvlGLSlaveCanvas(wxWindow* parent, const wxGLAttributes& attributes, wxGLContext* shared);

    wxGLContext* context() const { return context_.get(); }

private:
    void on_paint(wxPaintEvent& event);
    void on_erase_background(wxEraseEvent& event);
    void on_key_down(wxKeyEvent& event);
    void on_key_up(wxKeyEvent& event);
    void draw_output_texture();

    std::unique_ptr<wxGLContext> context_;

    wxDECLARE_EVENT_TABLE();
};
