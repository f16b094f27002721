#include "app/qvlSlaveframe.h"

#include "app/qvlApp.h"
#include "app/qvlGLCanvas.h"
#include "app/qvlGLSlaveCanvas.h"
#include "core/qvl_messagebox.h"

wxBEGIN_EVENT_TABLE(qvlSlaveframe, wxFrame)
    EVT_CLOSE(qvlSlaveframe::on_close)
    EVT_ERASE_BACKGROUND(qvlSlaveframe::on_erase_background)
    EVT_KEY_UP(qvlSlaveframe::on_key_up)
    EVT_KEY_DOWN(qvlSlaveframe::on_key_down)
wxEND_EVENT_TABLE()

void qvl_forward_key_down(wxKeyEvent& event)
{
    if (qvlGLCanvas* canvas = the_main_canvas())
        canvas->on_key_down(event);
}

void qvl_forward_key_up(wxKeyEvent& event)
{
    if (qvlGLCanvas* canvas = the_main_canvas())
        canvas->on_key_up(event);
}

qvlSlaveframe::qvlSlaveframe(wxWindow* parent, const wxString& title, const wxPoint& position,
                             const wxSize& size, long style)
    : wxFrame(parent, wxID_ANY, title, position, size, style)
{
}

void qvlSlaveframe::SetFocus()
{
    if (canvas_)
        canvas_->SetFocus();
}

void qvlSlaveframe::on_close(wxCloseEvent&)
{
    qvl_messagebox notice(nullptr,
                          "Error: Close this window via Settings->Preferences->Second Window->Init Second Window",
                          "", wxICON_INFORMATION | wxSTAY_ON_TOP);
    notice.ShowModal();
}

void qvlSlaveframe::on_erase_background(wxEraseEvent&)
{
}

void qvlSlaveframe::on_key_down(wxKeyEvent& event)
{
    qvl_forward_key_down(event);
}

void qvlSlaveframe::on_key_up(wxKeyEvent& event)
{
    qvl_forward_key_up(event);
}
