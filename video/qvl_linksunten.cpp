/*
 * Runs a panel that shows hints, audio band levels and a beat slider, and works out a tempo from
 * the audio, from taps or from MIDI clocks. Audio blocks enter through analyze_block, which fills
 * a sample window and feeds the tempo detector; each full window becomes band_values_, which draw
 * later copies into the sliders. analysis_mutex keeps the panel alive during a block,
 * detector_mutex_ guards the detector and stamp_lock_ the clock stamps. The detector is created
 * from draw, so no tempo comes from the audio before the first update_auto_bpm.
 */
#include "video/qvl_linksunten.h"

#include "core/qvl_gldraw.h"
#include "core/qvl_globals.h"
#include "core/qvl_palette.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "video/qvl_audiomanager.h"
#include "video/qvl_fft.h"
#include "widgets/qvl_gltext.h"
#include "widgets/qvl_hint.h"
#include "widgets/qvl_slider.h"
#include "widgets/qvl_textbutton.h"
#include "widgets/qvl_widgetregistry.h"

#include <GL/glew.h>
#include <soundtouch/BPMDetect.h>
#include <wx/intl.h>

#include <algorithm>
#include <cmath>

namespace {

const char* const generators = "/generators/";

constexpr float depth_step = 0.01f;
// Taps and clock ticks that make a tempo.
constexpr size_t taps_for_bpm = 6;
constexpr size_t clock_stamps_for_bpm = 24;
// Taps older than this are forgotten once a tempo has been taken from them.
constexpr float tap_memory_ms = 10000;
// 60000 ms a minute x 23 intervals / 24 clocks a beat.
constexpr double clock_minute = 57500;
constexpr int64_t hint_period_ms = 5001;
// Magnitudes are scaled down by this before their logarithm.
constexpr float level_scale = 100000;
constexpr float fall_per_damping = 0.1f;
constexpr float rise_per_fall = 5;
constexpr float loud_band = 0.8f;
constexpr float loud_step = -0.1f;
constexpr float quiet_step = 0.01f;
constexpr float sample_scale = 32768.0f;

// Layout in the panel's units.
constexpr float hint_shift = 3;
constexpr unsigned hint_font_size = 11;
constexpr float sliders_left = 1.4f;
constexpr float sliders_width = 1.6f;
constexpr float empty_slider_scale = 0.125f;
constexpr float control_bottom = 0.025f;
constexpr float control_top = 0.055f;
constexpr float beat_slider_left = 0.8f;
constexpr float beat_slider_right = 0.5f;
constexpr float beat_button_shift = 0.4f;
constexpr float tap_frame_grey = 0.8f;

// Band k of a panel weighs k^2; its share of a window's bins, at least one.
float band_weight_total(int bands)
{
    float total = 0;
    for (int k = 1; k <= bands; ++k)
        total += static_cast<float>(k * k);
    return total;
}

// With 3 bands the total weight is 1 + 4 + 9 = 14, so the bands get 1/14, 4/14 and 9/14 of the
// bins. Rounding up can make the widths add up to more than the window, which the caller has to
// allow for.
int band_width(int k, float total)
{
    const float bins = static_cast<float>(qvl_linksunten::window_samples);
    return std::max(1, static_cast<int>(std::ceil(static_cast<float>(k * k) * (bins / total))));
}

} // namespace

// The mutex lives outside the panel, so a block can lock it while no panel exists or while one is
// being destroyed.
std::mutex& qvl_linksunten::analysis_mutex()
{
    static std::mutex mutex;
    return mutex;
}

// ---- Life ----

qvl_linksunten::qvl_linksunten()
    : hint_label_(new qvl_textbutton), beat_slider_(new qvl_slider), beat_button_(new qvl_textbutton)
{
    set_label(_("deletion area - drop items here to delete"));
    accumulators_.fill(1);
    qvl_use<qvl_settings> settings;
    if (settings->get_bool(generators, "openaudioanalyzer", true)) {
        const qvl_ptr<qvl_slider> damping(new qvl_slider);
        damping->set_label(_("audiodampcontroller"));
        damping->set_name("/qvl/audiochannel/dampcontroller");
        damping->set_value(static_cast<float>(settings->get(qvl_ranges::audio_damping)));
        damping_ = damping->get_scaled_value();
        // The damping slider must stay first: sliders_[0] is the damping and sliders_[k] shows
        // band_values_[k], so band i of the settings sits at index i + 1. With the analyzer
        // switched off the list stays empty, and analyze_input does nothing.
        sliders_.push_back(damping);
        const int bands = settings->get(qvl_ranges::audio_bands);
        for (int i = 0; i < bands; ++i) {
            const qvl_ptr<qvl_slider> band(new qvl_slider);
            band->set_label(_("audio channel ") + wxString::Format("%d", i) + _(" / shift-drag to create link"));
            band->set_name(wxString::Format("/qvl/audiochannel%d", i));
            band_values_[static_cast<size_t>(i) + 1] = static_cast<float>(band->get_scaled_value());
            sliders_.push_back(band);
        }
    }
    beat_slider_->set_name("/qvl/beatslider");
    beat_button_->set_name("/qvl/beatbutton");
    beat_button_->set_label(_("beat tap button.(counts mouseup AND mousedown)"));
    beat_button_->link_to(qvl_ptr<qvl_widget>(this), link_beat_button);
    // From here on analyze_block can reach the panel, so the sliders, the damping and the starting
    // band values have to be complete before this.
    instance_ = this;
    // The widgets' hints go to the panel while there is one.
    set_hint_shower([](const wxString& text) {
        if (qvl_linksunten* panel = instance())
            panel->set_hint_text(text);
    });
}

qvl_linksunten::~qvl_linksunten()
{
    {
        // Waits for a block still being analysed; later blocks no longer find this panel. The
        // exchange clears the pointer only if it still names this panel, so a successor that has
        // already registered stays in place.
        std::lock_guard<std::mutex> lock(analysis_mutex());
        qvl_linksunten* self = this;
        instance_.compare_exchange_strong(self, nullptr);
    }
    {
        std::lock_guard<std::recursive_mutex> lock(detector_mutex_);
        detector_.reset();
    }
    if (!sliders_.empty()) {
        qvl_use<qvl_settings> settings;
        settings->set_double(generators, "dampvalue", sliders_.front()->get_scaled_value());
    }
    qvl_widgetregistry* registry = qvl_widgetregistry::instance();
    for (const qvl_ptr<qvl_slider>& slider : sliders_)
        if (registry)
            registry->queue_delete(slider);
    for (const qvl_ptr<qvl_widget>& part :
         {qvl_ptr<qvl_widget>(beat_button_), qvl_ptr<qvl_widget>(beat_slider_), qvl_ptr<qvl_widget>(hint_label_)})
        if (registry && part)
            registry->queue_delete(part);
}

// ---- Hints and taps ----

void qvl_linksunten::set_hint_text(const wxString& text)
{
    // The label holds the text with its brackets, so passing it back in would wrap it in a second
    // pair.
    if (text != hint_label_->get_text()) // hovering the hint line itself
        hint_label_->set_text("[ " + text + " ]");
}

wxString qvl_linksunten::hint_text() const
{
    return hint_label_->get_text();
}

void qvl_linksunten::on_linked_value(const qvl_linkmessage& message)
{
    if (static_cast<int>(message.link_id) == link_beat_button && static_cast<int>(message.state) == qvl_mouse::press)
        taps_.push_back(static_cast<float>(global_clock));
}

void qvl_linksunten::add_midi_clock_stamp(uint64_t milliseconds)
{
    std::lock_guard<std::recursive_mutex> lock(stamp_lock_);
    clock_stamps_.push_back(static_cast<double>(milliseconds));
    // Only the newest 24 stamps stay, so the tempo follows the last beat's worth of clocks.
    while (clock_stamps_.size() > clock_stamps_for_bpm)
        clock_stamps_.pop_front();
}

// ---- Tempo ----

int qvl_linksunten::beat_source_setting()
{
    qvl_use<qvl_settings> settings;
    return settings->get(qvl_ranges::beat_source);
}

// Answers the tempo of the source chosen in the settings. bpm_ keeps the last value found, which
// an unlisted source and a tap list that is still too short fall back on. Without a detector the
// automatic tempo is 0.
float qvl_linksunten::get_bpm()
{
    switch (beat_source_setting()) {
    case beat_automatic: {
        std::lock_guard<std::recursive_mutex> lock(detector_mutex_);
        bpm_ = detector_ ? detector_->getBpm() : 0;
        return bpm_;
    }
    case beat_taps:
        return tap_bpm();
    case beat_midi_clock:
        return midi_clock_bpm();
    default:
        return bpm_;
    }
}

float qvl_linksunten::tap_bpm()
{
    if (taps_.size() < taps_for_bpm)
        return bpm_;
    float span = 0;
    // The mean interval gives the tempo: six taps 500 ms apart span 2500 ms over 5 intervals, so
    // 60000 / 500 = 120.
    for (size_t i = 1; i < taps_.size(); ++i)
        span += taps_[i] - taps_[i - 1];
    bpm_ = 60000.0f / (span / static_cast<float>(taps_.size() - 1));
    // Clearing comes after bpm_ is set, so the tempo outlives its taps and the next tap starts a
    // new count.
    if (static_cast<float>(global_clock) - taps_.back() > tap_memory_ms)
        taps_.clear();
    return bpm_;
}

float qvl_linksunten::midi_clock_bpm()
{
    std::lock_guard<std::recursive_mutex> lock(stamp_lock_);
    if (clock_stamps_.size() < clock_stamps_for_bpm)
        return 0;
    // 24 stamps enclose 23 intervals. At 120 beats a minute they span about 479 ms, and 57500 /
    // 479 = 120.04 is rounded to 120. Too few stamps or a span of 0 answer 0 and leave bpm_
    // unchanged.
    const double span = clock_stamps_.back() - clock_stamps_.front();
    if (span <= 0)
        return 0;
    bpm_ = static_cast<float>(std::floor(clock_minute / span + 0.5));
    return bpm_;
}

size_t qvl_linksunten::midi_clock_stamp_count()
{
    std::lock_guard<std::recursive_mutex> lock(stamp_lock_);
    return clock_stamps_.size();
}

void qvl_linksunten::update_auto_bpm()
{
    if (global_clock - last_hint_update_ < hint_period_ms)
        return;
    // get_bpm locks this mutex again in automatic mode, so it has to be recursive. It may also
    // take stamp_lock_ while this one is held; code that holds stamp_lock_ must therefore never
    // wait for detector_mutex_.
    std::lock_guard<std::recursive_mutex> lock(detector_mutex_);
    // The tempo is read before the detector may be replaced, since a new detector has heard
    // nothing yet.
    set_hint_text(wxString::Format("Auto BPM: %.2f", get_bpm()));
    const int rate = static_cast<int>(qvl_audiomanager::stream_rate());
    // A detector is bound to the sample rate it was made with, so a changed stream rate needs a
    // new one.
    if (!detector_ || detector_rate_ != rate) {
        detector_ = std::make_unique<soundtouch::BPMDetect>(1, rate);
        detector_rate_ = rate;
    }
    last_hint_update_ = global_clock;
}

// ---- Audio thread ----

int qvl_linksunten::analyze_block(const int16_t* samples, unsigned long frames)
{
    // Held for the whole analysis, so the destructor cannot get past its first step while the
    // panel is in use here.
    std::lock_guard<std::mutex> lock(analysis_mutex());
    qvl_linksunten* panel = instance_;
    return panel ? panel->analyze_input(samples, frames) : 0;
}

int qvl_linksunten::analyze_input(const int16_t* samples, unsigned long frames)
{
    if (shutting_down || sliders_.empty() || !samples)
        return 0;
    // filled_ carries over between calls: a block may end in the middle of a window, and the next
    // one continues there. A long block can complete several windows.
    for (unsigned long i = 0; i < frames; ++i) {
        window_[static_cast<size_t>(filled_++)] = samples[i];
        if (filled_ == window_samples) {
            analyse_window();
            filled_ = 0;
        }
    }
    // Taken only after the windows are done, so the transform does not hold up a caller of
    // get_bpm. The answer is 1 only when the detector received the samples.
    std::lock_guard<std::recursive_mutex> lock(detector_mutex_);
    if (!detector_)
        return 0;
    feed_detector(samples, frames);
    return 1;
}

// The caller holds detector_mutex_ and has checked detector_. The block goes in pieces of at most
// one window, the last possibly shorter, and each 16-bit sample is scaled to the range from -1 to
// just below 1.
void qvl_linksunten::feed_detector(const int16_t* samples, unsigned long frames)
{
    for (unsigned long done = 0; done < frames; done += window_samples) {
        const unsigned long count = std::min<unsigned long>(window_samples, frames - done);
        for (unsigned long i = 0; i < count; ++i)
            detector_input_[i] = samples[done + i] / sample_scale;
        detector_->inputSamples(detector_input_.data(), static_cast<int>(count));
    }
}

// Gives the same widths that analyse_window uses, as both go through band_width; a change to the
// split belongs there.
std::vector<int> qvl_linksunten::band_widths(int bands)
{
    const float total = band_weight_total(bands);
    std::vector<int> widths;
    for (int k = 1; k <= bands; ++k)
        widths.push_back(band_width(k, total));
    return widths;
}

// Band levels of one window: the magnitudes of consecutive bins summed per
// band, scaled, on a logarithmic scale, rising and falling no faster than the
// damping allows.
void qvl_linksunten::analyse_window()
{
    fft_double(window_samples, false, window_.data(), nullptr, real_.data(), imaginary_.data());
    for (size_t j = 0; j < window_samples; ++j) {
        const float re = static_cast<float>(real_[j]);
        const float im = static_cast<float>(imaginary_[j]);
        magnitudes_[j] = static_cast<float>(std::sqrt(static_cast<double>(re * re + im * im)));
    }
    const size_t n = sliders_.size();
    const float fall = damping_ * fall_per_damping;
    const float rise = rise_per_fall * fall;
    const float total = band_weight_total(static_cast<int>(n) - 1);
    size_t bin = 0;
    for (size_t k = 1; k < n; ++k) {
        const int width = band_width(static_cast<int>(k), total);
        float sum = 0;
        for (int i = 0; i < width; ++i) {
            sum += magnitudes_[bin];
            // The rounded-up widths can run past the window, so the index stops at the last bin,
            // which is then added repeatedly.
            bin = std::min<size_t>(bin + 1, window_samples - 1);
        }
        // One gain, that of entry n / 2, scales every band. At gain 1 a sum of 1000000 becomes 10
        // and its logarithm 1, a full slider; a sum of 100000 gives 0. The test for zero keeps
        // silence out of the logarithm.
        float level = sum / level_scale * accumulators_[n / 2];
        if (level > 0)
            level = std::log10(level);
        const float previous = band_values_[k];
        // With damping 0.5 a level may fall by 0.05 and rise by 0.25 a window: from 0.4, a new
        // level of 0.9 gives 0.65 and one of 0.1 gives 0.35.
        const float next = level > previous + rise ? previous + rise : std::max(previous - fall, level);
        // A band above 0.8 lowers its gain by 0.1, and ten quieter windows win that back. The gain
        // never goes below 0.
        accumulators_[k] = std::max(0.0f, accumulators_[k] + (next > loud_band ? loud_step : quiet_step));
        // A NaN would return as the previous level in every later window, and clamp does not
        // remove it, so it restarts at 0.
        band_values_[k] = std::isnan(next) ? 0.0f : std::clamp(next, 0.0f, 1.0f);
    }
}

// ---- Drawing ----

void qvl_linksunten::apply_band_values()
{
    if (sliders_.empty())
        return;
    damping_ = sliders_.front()->get_scaled_value();
    for (size_t k = 1; k < sliders_.size(); ++k) {
        const float value = band_values_[k];
        if (static_cast<float>(sliders_[k]->raw_value()) != value)
            sliders_[k]->set_value(value);
    }
}

void qvl_linksunten::draw()
{
    apply_band_values();
    gl_set_color(colour_panel);
    glPushMatrix();
    glTranslatef(0, 0, depth_step);
    qvl_widget::draw();
    glTranslatef(0, 0, depth_step);
    gl_set_color(colour_outline);
    draw_outline();
    glTranslatef(0, 0, depth_step);
    draw_hint_label();
    draw_sliders();
    qvl_use<qvl_settings> settings;
    // While the beat controls are hidden the beat slider stands still; the hint with the tempo
    // goes on as long as there is an audio channel.
    if (settings->get_bool(generators, "showtimeloop", true))
        draw_beat_controls(beat_source_setting());
    glPopMatrix();
    qvl_use<qvl_audiomanager> audio;
    if (audio->channel_count() > 0)
        update_auto_bpm();
}

// The hint line's caption, 3 units in and centred in the panel's height
// (clear of its outline); only its text is drawn, so items dropped on it
// land on the panel, the deletion area.
void qvl_linksunten::draw_hint_label()
{
    gl_set_color(colour_text);
    glRasterPos2f(box_.x1 + hint_shift, box_.y1);
    const qvl_floatrect rect = get_screen_rect();
    qvl_use<qvl_gltext> text;
    text->draw_label(hint_label_->get_text(), hint_font_size, 0, rect.x1, rect.y1, rect.x2, rect.y2);
}

void qvl_linksunten::draw_sliders()
{
    glPushMatrix();
    glTranslatef(sliders_left, control_bottom, 0);
    // Scales x so that each slider is one unit wide and all together take 1.6: with 8 sliders each
    // gets 0.2. An empty list has its own scale to avoid dividing by zero.
    glScalef(sliders_.empty() ? empty_slider_scale : sliders_width / static_cast<float>(sliders_.size()), 1, 1);
    for (const qvl_ptr<qvl_slider>& slider : sliders_) {
        slider->set_bbox(0, box_.y1 + control_bottom, 1, box_.y2 - control_top);
        gl_set_color(colour_control);
        slider->draw();
        glTranslatef(1, 0, 0);
    }
    glPopMatrix();
}

void qvl_linksunten::draw_beat_controls(int source)
{
    // The slider spans 0.8 to 0.5 left of the panel's right edge; the tap button, shifted by 0.4,
    // spans 0.4 to 0.1.
    const qvl_floatrect box{box_.x2 - beat_slider_left, box_.y1 + control_bottom, box_.x2 - beat_slider_right,
                            box_.y2 - control_top};
    beat_slider_->set_bbox(box.x1, box.y1, box.x2, box.y2);
    if (source == beat_taps) {
        beat_button_->set_bbox(box.x1 + beat_button_shift, box.y1, box.x2 + beat_button_shift, box.y2);
        beat_button_->set_text(wxString::Format("%lu", static_cast<unsigned long>(taps_.size())));
        // The frame is grey until six taps are in, then red, which shows that the taps now make a
        // tempo.
        const float c = taps_.size() < taps_for_bpm ? tap_frame_grey : 0.0f;
        gl_set_color({tap_frame_grey, c, c, tap_frame_grey});
        beat_button_->draw_framed();
    }
    advance_beat_slider();
    gl_set_color(colour_control);
    beat_slider_->draw();
}

// The beat slider moves by the beats since the last frame and wraps at 1,
// unless the user holds it.
void qvl_linksunten::advance_beat_slider()
{
    // Beats a second times the elapsed seconds, added to the old position: at 120 beats a minute
    // and 16 ms a frame it moves by 0.032, so 0.99 becomes 1.022 and wraps to 0.022.
    const float position = get_bpm() / 60 * static_cast<float>(global_clock - last_draw_clock_) * 0.001f +
                           beat_slider_->get_scaled_value();
    // Updated even while the user holds the slider, so letting go does not add the time it was
    // held.
    last_draw_clock_ = global_clock;
    beat_slider_->set_label(wxString::Format("bpm %.02f", get_bpm()));
    const qvl_widgetregistry* registry = qvl_widgetregistry::instance();
    if (!registry || registry->captured().get() != beat_slider_.get())
        beat_slider_->set_value(position - std::floor(position));
}
