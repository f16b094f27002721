#pragma once
// The audio and beat panel: a top-level widget at the bottom of the editor.
// It shows the hover hints of other widgets, is the deletion area onto which
// dragged items are dropped, and carries the show's audio controls:
// - a damping slider and a row of band sliders whose values follow the
//   spectrum of the first audio input channel, analysed on the audio thread
//   in windows of 1024 samples carried across blocks; the values reach the
//   sliders at the next frame;
// - a tempo in beats per minute from an automatic beat detector fed with the
//   input, from taps on the beat button, or from MIDI clock;
// - a beat slider that ramps from 0 to 1 once per beat.
// One instance at most; instance() is none until the object graph builds it.
#include "widgets/qvl_widget.h"

#include <wx/string.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class qvl_slider;
class qvl_textbutton;

namespace soundtouch {
class BPMDetect;
}

class qvl_linksunten : public qvl_widget {
public:
    // Sources of the tempo ("beatdetectiontype" under "/generators/").
    enum beat_source { beat_automatic = 0, beat_taps = 1, beat_midi_clock = 2 };
    // Samples of one analysis window.
    static constexpr int window_samples = 1024;
    // Band sliders at most.
    static constexpr int max_bands = 511;
    // The beat button reports to the panel under this link id.
    static constexpr int link_beat_button = 1;

    qvl_linksunten();
    ~qvl_linksunten() override;

    static qvl_linksunten* instance() { return instance_; }

    int get_type() const override { return qvl_kind_linksunten; }
    void draw() override;
    // A press of the beat button is a tap.
    void on_linked_value(const qvl_linkmessage& message) override;

    // Shows "[ " + text + " ]" in the hint label; every widget calls it on
    // each pointer move.
    void set_hint_text(const wxString& text);
    wxString hint_text() const;

    // The tempo of the selected source.
    float get_bpm();
    // At most every five seconds: "Auto BPM: " in the hint line; makes the
    // beat detector (again, for a new sample rate) while audio runs.
    void update_auto_bpm();
    // MIDI input thread: the time of one MIDI clock message.
    void add_midi_clock_stamp(uint64_t milliseconds);

    // Audio thread: one block of the first input channel. Every sample goes
    // to the beat detector; answers 1 when they went there.
    static int analyze_block(const int16_t* samples, unsigned long frames);

    // Widths in bins of the bands of a panel with that many band sliders.
    static std::vector<int> band_widths(int bands);

    // Damping slider first, then the band sliders.
    size_t slider_count() const { return sliders_.size(); }
    qvl_slider& slider(size_t i) const { return *sliders_.at(i); }
    qvl_slider& beat_slider() const { return *beat_slider_; }
    qvl_textbutton& beat_button() const { return *beat_button_; }
    size_t tap_count() const { return taps_.size(); }

private:
    int analyze_input(const int16_t* samples, unsigned long frames);
    void analyse_window();
    void feed_detector(const int16_t* samples, unsigned long frames);
    float tap_bpm();
    float midi_clock_bpm();
    void apply_band_values();
    void draw_hint_label();
    void draw_sliders();
    void draw_beat_controls(int source);
    void advance_beat_slider();
    static int beat_source_setting();

    static inline std::atomic<qvl_linksunten*> instance_{nullptr};
    // Held by the audio thread while it analyses, and by the destructor while
    // it takes the panel away from it.
    static std::mutex& analysis_mutex();

    std::vector<qvl_ptr<qvl_slider>> sliders_;
    float bpm_ = 60;
    int64_t last_draw_clock_ = 0;
    int64_t last_hint_update_ = -100000;
    qvl_ptr<qvl_textbutton> hint_label_;
    qvl_ptr<qvl_slider> beat_slider_;
    qvl_ptr<qvl_textbutton> beat_button_;
    std::recursive_mutex stamp_lock_;
    std::vector<float> taps_;
    std::deque<float> clock_stamps_;

    std::recursive_mutex detector_mutex_;
    std::unique_ptr<soundtouch::BPMDetect> detector_;
    int detector_rate_ = 0;

    // The analyser: written on the audio thread; the values of the band
    // sliders travel to them through the atomics, as does the damping.
    int filled_ = 0;
    std::array<double, window_samples> window_{};
    std::array<double, window_samples> real_{};
    std::array<double, window_samples> imaginary_{};
    std::array<float, window_samples> magnitudes_{};
    std::array<float, window_samples> detector_input_{};
    std::array<float, max_bands + 1> accumulators_{};
    std::array<std::atomic<float>, max_bands + 1> band_values_{};
    std::atomic<float> damping_{0.5f};
};
