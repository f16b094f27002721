/*
 * Turns progress reports into label texts and gauge values of the current window. Each setter goes
 * through set_text or set_fraction, which first moves the call to the main thread, then looks up
 * the window, shows it if the load is slow, and changes the control. Only a gauge that enters
 * another step goes on to repaint_now_and_then. One stopwatch, started with the window, times both
 * the delayed showing and the pause between repaints.
 */
#include "core/qvl_preloadloadprogress.h"

#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"

#include <wx/app.h>
#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/thread.h>

#include <algorithm>
#include <cmath>

namespace {

// Keeps a long line's end, pads a short one with blanks.
wxString fit_line(const wxString& text, size_t length)
{
    if (text.length() > length)
        return text.Right(length);
    return text + wxString(' ', length - text.length());
}

// A fraction as a gauge value; anything outside 0 to 1, NaN included, is
// taken as its nearest end.
int gauge_value(const wxGauge* gauge, double fraction)
{
    // std::clamp would hand NaN through, as comparisons with it are false, and converting NaN to
    // int is undefined.
    const double clamped = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    return static_cast<int>(gauge->GetRange() * clamped);
}

} // namespace

qvl_preloadloadprogress::qvl_preloadloadprogress(wxWindow* parent, wxWindowID id, const wxString& title,
                                                 const wxPoint& position, const wxSize& size)
    : wxDialog(parent, id, title, position, size)
{
    // Fifty characters make the window wide enough for 40-character lines.
    const wxString sizing_text = _("12345678901234567890123456789012345678901234567890");
    // The labels take their width from this text and, with wxST_NO_AUTORESIZE, keep it when
    // shorter texts are set later, so the layout does not jump.
    first_label_ = new wxStaticText(this, wxID_ANY, sizing_text, wxDefaultPosition, wxDefaultSize,
                                    wxST_NO_AUTORESIZE);
    second_label_ = new wxStaticText(this, wxID_ANY, sizing_text, wxDefaultPosition, wxDefaultSize,
                                     wxST_NO_AUTORESIZE);
    first_gauge_ = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL | wxGA_SMOOTH);
    second_gauge_ = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL | wxGA_SMOOTH);
    SetTitle(_("Load Progress"));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    for (wxStaticText* label : {first_label_, second_label_})
        sizer->Add(label, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 10);
    for (wxGauge* gauge : {first_gauge_, second_gauge_})
        sizer->Add(gauge, 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(sizer);
    Layout();
    watch_.Start();
    current_ = this;
}

qvl_preloadloadprogress::~qvl_preloadloadprogress()
{
    // A newer window may have become the current one; the end of an older window must not clear
    // its pointer. An older window does not become current again when the newest ends.
    if (current_ == this)
        current_ = nullptr;
}

void qvl_preloadloadprogress::show_if_slow()
{
    if (!current_ || current_->IsShown())
        return;
    qvl_use<qvl_settings> settings;
    const long delay = settings->get(qvl_ranges::progress_delay_ms);
    if (current_->watch_.Time() >= delay)
        current_->Show();
}

void qvl_preloadloadprogress::set_text1(const wxString& text)
{
    set_text(&qvl_preloadloadprogress::first_label_, text);
}

void qvl_preloadloadprogress::set_text2(const wxString& text)
{
    set_text(&qvl_preloadloadprogress::second_label_, text);
}

void qvl_preloadloadprogress::set_fraction1(double fraction)
{
    set_fraction(&qvl_preloadloadprogress::first_gauge_, fraction);
}

void qvl_preloadloadprogress::set_fraction2(double fraction)
{
    set_fraction(&qvl_preloadloadprogress::second_gauge_, fraction);
}

bool qvl_preloadloadprogress::handed_to_main_thread(std::function<void()> call)
{
    if (wxThread::IsMain())
        return false;
    // Without an application object the call is dropped, yet the answer is still true, so that a
    // worker never goes on to touch the window.
    if (wxTheApp)
        wxTheApp->CallAfter(std::move(call));
    return true;
}

// The label is named by a pointer to member instead of its address, so a worker reads nothing from
// a window that could be gone before the posted call runs.
void qvl_preloadloadprogress::set_text(wxStaticText* qvl_preloadloadprogress::*label, const wxString& text)
{
    // On a worker this posts the same function with copies of its arguments; when it runs on the
    // main thread the check answers false and the work below is done.
    if (handed_to_main_thread([label, text] { set_text(label, text); }))
        return;
    // Looked up only here, on the main thread: the window may have been closed while the call was
    // waiting.
    if (!current_)
        return;
    show_if_slow();
    (current_->*label)->SetLabelText(fit_line(text, line_length));
}

void qvl_preloadloadprogress::set_fraction(wxGauge* qvl_preloadloadprogress::*gauge, double fraction)
{
    if (handed_to_main_thread([gauge, fraction] { set_fraction(gauge, fraction); }))
        return;
    if (!current_)
        return;
    show_if_slow();
    wxGauge* target = current_->*gauge;
    const int value = gauge_value(target, fraction);
    // Many reports fall on one value, such as 0.371 and 0.379, which both give 37 of 100; the
    // control is left alone for these.
    if (target->GetValue() != value)
        target->SetValue(value);
    // Whole steps, rounded down: with a range of 100 and 20 steps, values 35 to 39 are step 7 and
    // 40 begins step 8.
    const int step = target->GetRange() > 0 ? value * progress_steps / target->GetRange() : 0;
    int& shown = current_->shown_step(target);
    // A step reached while the window is hidden is not recorded, so the first report after it
    // appears can still cause a repaint.
    if (step == shown || !current_->IsShown())
        return;
    shown = step;
    current_->repaint_now_and_then();
}

int& qvl_preloadloadprogress::shown_step(const wxGauge* gauge)
{
    return gauge == first_gauge_ ? first_step_ : second_step_;
}

// Progress calls come while the main thread is busy loading: the window is
// repainted at once instead of waiting for the event loop, but not again
// before the user could read it; the load never waits for the window.
void qvl_preloadloadprogress::repaint_now_and_then()
{
    const long reading_ms = 50;
    // repainted_ lets the first repaint through even within the first 50 ms of the stopwatch.
    // After a repaint at 1000 ms, a call at 1049 ms is skipped and one at 1050 ms paints.
    if (repainted_ && watch_.Time() - last_repaint_ms_ < reading_ms)
        return;
    repainted_ = true;
    last_repaint_ms_ = watch_.Time();
    Refresh();
    // Refresh only marks the window as due for painting; Update paints it now, without the event
    // loop.
    Update();
    ++repaints_;
}
