#pragma once
// The load progress window of long loads: two labels and two gauges. The
// newest window is the current one; the static setters act on it and do
// nothing while there is none. The window shows itself at the first progress
// call after /performance/ millis_before_progress_dialog_showing_up. The
// setters may be called from any thread: a worker's call is handed to the
// main thread, which alone touches windows.
//
// A shown window is repainted at once only when one of its gauges passes
// into another of progress_steps steps, and not again before it could be
// read (the load never waits for it): however often a load reports (once an
// element of a file of a hundred thousand), it shows in a few steps. Labels
// and gauge values are set at every call and show with the next repaint.
#include <wx/dialog.h>
#include <wx/stopwatch.h>

#include <functional>

class wxGauge;
class wxStaticText;

class qvl_preloadloadprogress : public wxDialog {
public:
    qvl_preloadloadprogress(wxWindow* parent, wxWindowID id, const wxString& title = wxEmptyString,
                            const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize);
    ~qvl_preloadloadprogress() override;

    // The current window, or none.
    static qvl_preloadloadprogress* current() { return current_; }

    // Label texts are padded or cut to 40 characters (the end is kept).
    static void set_text1(const wxString& text);
    static void set_text2(const wxString& text);
    // Fractions 0 to 1 of the gauge's range.
    static void set_fraction1(double fraction);
    static void set_fraction2(double fraction);
    // Shows the current window once the load has lasted long enough.
    static void show_if_slow();
    // The repaints of shown windows so far.
    static long repaints() { return repaints_; }

    // The steps in which a gauge's progress is repainted.
    static constexpr int progress_steps = 20;

private:
    static constexpr size_t line_length = 40;

    // Posts the call to the main thread when called on another one; whether
    // it did.
    static bool handed_to_main_thread(std::function<void()> call);
    static void set_text(wxStaticText* qvl_preloadloadprogress::*label, const wxString& text);
    static void set_fraction(wxGauge* qvl_preloadloadprogress::*gauge, double fraction);
    // The step last repainted of the gauge.
    int& shown_step(const wxGauge* gauge);
    // Repaints the window unless it was repainted a moment ago.
    void repaint_now_and_then();

    inline static qvl_preloadloadprogress* current_ = nullptr;
    inline static long repaints_ = 0;

    wxStopWatch watch_;
    wxStaticText* first_label_;
    wxStaticText* second_label_;
    wxGauge* first_gauge_;
    wxGauge* second_gauge_;
    // Gauges start at step 0, which needs no repaint.
    int first_step_ = 0;
    int second_step_ = 0;
    bool repainted_ = false;
    long last_repaint_ms_ = 0;
};
