#pragma once
// The audio and beat panel: a top-level widget at the bottom of the editor
// with the hint label that names the widget under the pointer, and the
// deletion area onto which dragged items are dropped, and takes the time
// stamps of MIDI clock, 24 to the beat, for its tempo. One instance at most;
// instance() is none until the object graph builds it.
#include "widgets/qvl_widget.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

class qvl_linksunten : public qvl_widget {
public:
    qvl_linksunten();
    ~qvl_linksunten() override;

    // Clock stamps kept, and used for the tempo: one beat and one more.
    static constexpr size_t clock_stamps_for_bpm = 24;

    static qvl_linksunten* instance() { return instance_; }

    int get_type() const override { return qvl_kind_linksunten; }

    // Shows "[ " + text + " ]" in the hint label; every widget calls it on
    // each pointer move.
    void set_hint_text(const wxString& text) { hint_text_ = "[ " + text + " ]"; }
    const wxString& hint_text() const { return hint_text_; }

    // MIDI input thread: the time of one MIDI clock message. Kept as a
    // double: a float of a clock that has run for days steps by 128 ms.
    void add_midi_clock_stamp(uint64_t milliseconds);
    // The tempo of the newest clock stamps, rounded to whole beats per
    // minute; 0 while fewer than clock_stamps_for_bpm came.
    float midi_clock_bpm();
    size_t midi_clock_stamp_count();

private:
    // The device threads read it while the object graph builds the panel.
    static inline std::atomic<qvl_linksunten*> instance_{nullptr};

    wxString hint_text_;
    std::mutex stamp_mutex_;
    std::deque<double> clock_stamps_;
};
