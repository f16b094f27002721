#pragma once
// The MIDI device: mapping name "midimappings", key pairs (channel from 0,
// controller or note number) written "channel/number".
//
// It opens the PortMidi inputs and outputs named in the settings (an output
// is listed with " (output)" after its name; either form opens both), reads
// the inputs on a thread of its own every millisecond and posts their
// channel messages as input events; MIDI clock goes to the beat panel,
// quarter-frame timecode to the playlist and the canvas clock, a timecode
// full-frame message rewinds the playlist. send writes one control change to
// every output.
//
// send runs on the main thread; the input thread only decodes and posts. It
// reads nothing of the main window: the clock steps of its quarter frames
// add up for the next frame step, which moves the canvas clock by them.
#include "io/qvl_iobase.h"

#include <portmidi.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

class qvl_iomidi : public qvl_iobase {
public:
    // The PortMidi filter of every input: tick, start, 0xFD, active sensing
    // and reset are dropped before they are queued.
    static constexpr int32_t input_filter = PM_FILT_TICK | (1 << 0x0A) | PM_FILT_UNDEFINED | PM_FILT_ACTIVE |
                                            PM_FILT_RESET;
    // What a controller or velocity byte of 1 is worth (127 gives 0.9999993).
    static constexpr double byte_value = 0.00787401;
    // Controller numbers whose value byte is the key of an increment or a
    // decrement.
    static constexpr int data_increment = 96;
    static constexpr int data_decrement = 97;
    // Frame-rate codes of timecode with 30 frames per second.
    static constexpr uint8_t rate_30_drop = 2;
    static constexpr uint8_t rate_30 = 3;
    // Clock steps per quarter frame.
    static constexpr int64_t quarter_frame_ms_24_25 = 10;
    static constexpr int64_t quarter_frame_ms_30 = 8;

    qvl_iomidi();
    ~qvl_iomidi() override;

    wxString device_name() const override { return "Midi"; }
    // Moves the canvas clock by the quarter frames that came since the last
    // frame step, then dispatches the events.
    void process_pending() override;
    // "--/--" for no key, else "a/b".
    wxString key_to_text(int key_a, int key_b) const override;
    // Exactly two integers between slashes (empty pieces skipped).
    void text_to_key(const wxString& text, int& key_a, int& key_b) const override;
    // One control change (channel key_a, number key_b, value 0..1 as
    // 0..127) to every output; channels beyond 0..15 and numbers beyond
    // 0..127 are refused, values held in 0..1. Main thread.
    bool send(int key_a, int key_b, float value) override;

    // Every device PortMidi reports, outputs with " (output)" after the name.
    static wxArrayString list_device_names();

    // Main thread: a timecode of four integers, each two quarter-frame
    // words (lower 16 bits the even quarter).
    void apply_packed_timecode(int32_t i0, int32_t i1, int32_t i2, int32_t i3);
    uint8_t frame_rate_code() const { return frame_rate_code_; }
    size_t input_count() const { return inputs_.size(); }
    size_t output_count() const { return outputs_.size(); }

    // One event as the input thread decodes it: posted, or handed to the
    // timecode, the clock or the full-frame test.
    void decode(const PmEvent& event);

private:
    void read_settings();
    void open_devices();
    void open_output(int device, const wxString& name);
    void open_input(int device, const wxString& name);
    void run_input_thread();
    void read_stream(PortMidiStream* stream);
    void decode_channel_message(int status, int first, int second);
    void watch_full_frame(PmMessage word);

    // Timecode, on the input thread.
    void on_quarter_frame(PmMessage word, PmTimestamp stamp);
    void assemble_quarter_frames();
    void apply_timecode(int frames, int seconds, int minutes, int hours_byte);

    bool note_translation_ = false;
    bool timecode_to_clock_ = true;
    bool timecode_to_playlist_ = true;
    wxArrayString active_devices_;
    int input_buffer_size_ = 0;
    bool portmidi_ready_ = false;
    std::vector<PortMidiStream*> inputs_;
    std::vector<PortMidiStream*> outputs_;

    std::atomic<uint8_t> frame_rate_code_{0};
    // Milliseconds the canvas clock is still to move.
    std::atomic<int64_t> clock_steps_{0};
    std::vector<std::pair<int64_t, int64_t>> quarter_frames_;
    // A system-exclusive start F0 7F xx 01 came: the next word tells
    // whether it is the full-frame message.
    bool full_frame_started_ = false;

    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The MIDI device of the object graph; none while it does not exist.
extern qvl_iomidi* the_midi_device;
