#pragma once
// The OpenGL canvas that fills the main window: the editor is drawn into it,
// every key and mouse event of the editor enters here, and it runs the frame.
#include "core/qvl_fixed_frame_clock.h"

#include <GL/glew.h> // before any other OpenGL header
#include <wx/glcanvas.h>
#include <wx/stopwatch.h>

#include <atomic>
#include <cstdint>
#include <memory>

class qvl_timer;

wxDECLARE_EVENT(QVL_EVT_FRAME, wxCommandEvent);

class qvlGLCanvas : public wxGLCanvas {
public:
    qvlGLCanvas(wxWindow* parent, const wxGLAttributes& attributes, const wxString& name);
    ~qvlGLCanvas() override;

    wxGLContext* context() const { return context_.get(); }
    void make_current() { SetCurrent(*context_); }

    void create_object_graph();
    void destroy_object_graph();
    wxString check_gl_extensions();

    int64_t sync_hold() const { return sync_hold_; }
    void set_clock(int64_t milliseconds);
    void shift_clock(int64_t milliseconds);
    void update_clock();
    int64_t canvas_clock() const { return canvas_clock_; }
    qvl_timer* frame_timer() const { return frame_timer_; }
    long uptime() const { return uptime_.Time(); }

    // Queues a frame event; true while one waits in the canvas's own event
    // queue (an event that a disabled canvas dropped waits no more).
    void post_frame_event();
    bool frame_event_pending() const;

    void on_key_down(wxKeyEvent& event);
    void on_key_up(wxKeyEvent& event);
    void on_char(wxKeyEvent& event);

private:
    void on_paint(wxPaintEvent& event);
    void on_size(wxSizeEvent& event);
    void on_mouse(wxMouseEvent& event);
    void on_capture_lost(wxMouseCaptureLostEvent& event);
    void on_erase_background(wxEraseEvent& event);
    void on_frame(wxCommandEvent& event);
    void lay_out(int width, int height);
    void advance_clock();
    void draw_frame();

    std::unique_ptr<wxGLContext> context_;
    int64_t last_drawn_clock_ = 0;
    bool double_click_ = false;
    // The button of the last press until its release (0 left, 1 middle, 2 right).
    static constexpr int no_button = -1;
    int held_button_ = no_button;
    // The MIDI input thread shifts the clock while the frame timer reads it.
    std::atomic<int64_t> sync_hold_{0};
    std::atomic<int64_t> canvas_clock_{0};
    qvl_timer* frame_timer_ = nullptr;
    wxStopWatch uptime_;
    qvl_fixed_frame_clock fixed_clock_;

    wxDECLARE_EVENT_TABLE();
};
