#pragma once
// The cue playlist panel of the editor's playlist tab. Its pages, cells and
// file format are still to come: until then it is an empty panel without a
// file of its own, so a packed show neither writes nor reads a playlist.
//
// It already takes the timecode of the MIDI input: any thread hands over the
// time ("hh:mm:ss:ff") and the rewind of a full-frame message, and the
// playlist's per-frame update takes them.
#include "io/qvl_timecode_receiver.h"
#include "widgets/qvl_widget.h"

#include <atomic>
#include <mutex>

class qvl_playlist : public qvl_widget, public qvl_timecode_receiver {
public:
    // The playlist takes the MIDI device's timecode while it exists.
    qvl_playlist() { link(); }
    ~qvl_playlist() override { unlink(); }

    int get_type() const override { return qvl_kind_playlist; }

    // Any thread: the newest timecode, replacing one not yet taken.
    void set_timecode(const wxString& text) override;
    // Any thread: rewind at the next update.
    void request_timecode_reset() override { timecode_reset_ = true; }

    // The timecode handed over since the last call; empty when none.
    wxString take_timecode();
    // Whether a rewind was requested since the last call.
    bool take_timecode_reset() { return timecode_reset_.exchange(false); }

private:
    std::mutex timecode_mutex_;
    wxString timecode_;
    std::atomic<bool> timecode_reset_{false};
};
