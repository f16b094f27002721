/*
 * Keeps the output window where the user left it, or finds a free place for it beside the main
 * window. place() sets the size first and then the position, from the settings or from
 * place_beside(); later moves and size changes come through remember_geometry(), which writes the
 * same settings. Keys go to the main canvas whether the frame or its canvas has the focus, since
 * key events do not climb from a child window to its parent.
 */
#include "app/qvlSlaveframe.h"

#include "app/qvlApp.h"
#include "app/qvlGLCanvas.h"
#include "app/qvlGLSlaveCanvas.h"
#include "core/qvl_globals.h"
#include "core/qvl_messagebox.h"
#include "core/qvl_screen_place.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"

#include <wx/display.h>
#include <wx/intl.h>

#include <algorithm>

namespace {

const wxString out_path = "/windows/out/";
// Between the main window and the output window placed beside it.
const int window_gap = 8;

// The position that keeps the span [start, start + length) inside
// [low, high), or low when it is longer.
int clamped(int start, int length, int low, int high)
{
    // For a length of 400 in [0, 1920), a start of 1800 becomes 1520. For a length of 2000 the
    // upper limit is -80, and the outer max gives low, 0.
    return std::max(low, std::min(start, high - length));
}

} // namespace

wxBEGIN_EVENT_TABLE(qvlSlaveframe, wxFrame)
    EVT_CLOSE(qvlSlaveframe::on_close)
    EVT_MOVE(qvlSlaveframe::on_move)
    EVT_SIZE(qvlSlaveframe::on_size)
    EVT_ERASE_BACKGROUND(qvlSlaveframe::on_erase_background)
    EVT_KEY_UP(qvlSlaveframe::on_key_up)
    EVT_KEY_DOWN(qvlSlaveframe::on_key_down)
wxEND_EVENT_TABLE()

void qvl_forward_key_down(wxKeyEvent& event)
{
    // Without a main canvas the key is dropped.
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

void qvlSlaveframe::place(const wxRect& main_window)
{
    qvl_use<qvl_settings> settings;
    // Comes before the position, because GetSize() below has to give the outer size, borders
    // included, that belongs to this client size.
    SetClientSize(settings->get(qvl_ranges::output_width), settings->get(qvl_ranges::output_height));
    if (settings->has(out_path, "posX") && settings->has(out_path, "posY")) {
        const wxRect stored(wxPoint(settings->get(qvl_ranges::output_x), settings->get(qvl_ranges::output_y)),
                            GetSize());
        const wxRect placed = qvl_screen_place().place(stored, _("output window"));
        Move(placed.GetPosition());
        // Stored here because remember_geometry() ignores moves made during the start or while the
        // window is hidden.
        if (placed != stored) {
            settings->set_int(out_path, "posX", placed.x);
            settings->set_int(out_path, "posY", placed.y);
        }
        return;
    }
    std::vector<wxRect> areas;
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i)
        areas.push_back(wxDisplay(i).GetClientArea());
    const wxPoint position = place_beside(main_window, GetSize(), areas);
    Move(position);
    settings->set_int(out_path, "posX", position.x);
    settings->set_int(out_path, "posY", position.y);
}

wxPoint qvlSlaveframe::place_beside(const wxRect& main_window, const wxSize& size, const std::vector<wxRect>& areas)
{
    for (const wxRect& area : areas) {
        // GetBottom() and GetRight() name the last pixel inside a rectangle, so the + 1 gives the
        // open end that clamped() expects.
        const int y = clamped(main_window.y, size.y, area.y, area.GetBottom() + 1);
        const int x = clamped(main_window.x, size.x, area.x, area.GetRight() + 1);
        // In order of preference. A main window at x = 100, 800 wide, has its right edge at 899,
        // so the first candidate starts at 908.
        const wxPoint candidates[] = {
            {main_window.GetRight() + 1 + window_gap, y},
            {main_window.x - window_gap - size.x, y},
            {x, main_window.GetBottom() + 1 + window_gap},
            {x, main_window.y - window_gap - size.y},
        };
        for (const wxPoint& candidate : candidates) {
            const wxRect placed(candidate, size);
            // A main window that fills a first screen 1920 wide leaves no room there; on a second
            // screen starting at 1920 the candidate at 1928 can fit.
            if (area.Contains(placed) && !placed.Intersects(main_window))
                return candidate;
        }
    }
    if (areas.empty())
        return main_window.GetTopRight();
    const wxRect& first = areas.front();
    // Flush with the right edge, even over the main window; the max keeps the left edge on the
    // screen when the window is wider than the area.
    return {std::max(first.x, first.GetRight() + 1 - size.x), first.y};
}

void qvlSlaveframe::on_move(wxMoveEvent& event)
{
    event.Skip();
    remember_geometry();
}

void qvlSlaveframe::on_size(wxSizeEvent& event)
{
    // Lets the frame's own size handling run too, which fits a single child window to the client
    // area.
    event.Skip();
    remember_geometry();
}

void qvlSlaveframe::remember_geometry()
{
    // Only places the user can see and choose count; an iconized window may report a position off
    // the screen.
    if (starting_up || shutting_down || !IsShown() || IsIconized())
        return;
    qvl_use<qvl_settings> settings;
    settings->set_int(out_path, "posX", GetPosition().x);
    settings->set_int(out_path, "posY", GetPosition().y);
    // The client size, as place() restores it with SetClientSize(); storing the outer size would
    // make the window grow by its borders at each start.
    settings->set_int(out_path, "sizeX", GetClientSize().x);
    settings->set_int(out_path, "sizeY", GetClientSize().y);
}

// The event is neither skipped nor answered with Destroy(), so the window stays open and the user
// is told where to close it.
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
