#pragma once
// The DMX device: mapping name "dmxmappings", key pairs (0, channel 1..512)
// written as the channel number.
//
// DMX received from a DMX USB Pro widget (polled by the device's thread) or
// over Art-Net (the node's receive thread) becomes one input event per
// changed channel and may be merged into the output universe, which the
// widget sends once per frame when it changed. Blocks of channels queued by
// the main thread leave as Art-Net universes with the next frame.
//
// One lock covers the three universes, which the receiving threads and the
// main thread share; another keeps the universes of the two receiving
// threads in order, so that their changes are posted as they came.
#include "core/qvl_bufferpool.h"
#include "io/qvl_iobase.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

class qvl_artnetnode;
class qvl_enttecwidget;

class qvl_iodmx : public qvl_iobase {
public:
    static constexpr int channel_count = 512;
    // How received DMX goes into the output universe ("dmx_merge_mode").
    enum merge_mode { merge_none = 0, merge_copy = 1, merge_zeros = 2, merge_lower = 3, merge_higher = 4 };
    // What a received byte of 1 is worth (255 gives 0.99609375).
    static constexpr float byte_value = 1.0f / 256;
    using universe = std::array<uint8_t, channel_count>;

    // Starts Art-Net and opens the USB widget as the settings say.
    qvl_iodmx();
    ~qvl_iodmx() override;

    wxString device_name() const override { return "DMX"; }
    // "---" without a channel, else the channel.
    wxString key_to_text(int key_a, int key_b) const override;
    // (0, n) for a text that is the integer n.
    void text_to_key(const wxString& text, int& key_a, int& key_b) const override;

    // Main thread: a value 0..1 onto the output channel key_b (0..511) as
    // 0..255; anything else is refused and reported.
    bool send(int key_a, int key_b, float value) override;
    // Main thread: one byte of the output universe; it leaves with the next
    // frame. Needs the widget.
    bool set_output_channel(int key_a, int key_b, uint8_t byte);
    // Main thread: a block of channels for Art-Net, from the start universe
    // on, 512 channels a universe; it leaves with the next frame. What lies
    // beyond universe 255 is not sent.
    bool queue_artnet_output(int start_universe, int64_t length, const uint8_t* bytes);
    // Receiving threads: one universe received.
    void store_input(const uint8_t* channels);
    // Main thread, each frame: dispatches the events, then sends the output
    // universe when it changed and the queued Art-Net blocks.
    void process_pending() override;

    bool enttec_open() const { return enttec_open_; }
    bool artnet_running() const { return artnet_ != nullptr; }
    universe output_universe();
    universe received_universe();

private:
    struct artnet_block {
        int start_universe;
        int64_t length;
        void* data; // from the buffer pool
    };

    bool start_artnet();
    void send_artnet_queue();
    void stop_artnet();
    bool open_enttec();
    bool send_enttec_output();
    void close_enttec();
    void run_device_thread();
    // Sleeps up to the time; whether the thread is asked to stop.
    bool pause(std::chrono::milliseconds time);
    bool merge_input(int mode);

    std::mutex store_mutex_;
    std::mutex universe_mutex_;
    universe output_{};
    universe received_{};
    universe posted_{};
    // Held while the device lives: the queue keeps the pool's blocks until
    // the next send, also when no other user holds the pool.
    qvl_use<qvl_bufferpool> pool_;
    std::deque<artnet_block> artnet_queue_;
    std::unique_ptr<qvl_artnetnode> artnet_;
    std::unique_ptr<qvl_enttecwidget> enttec_;
    std::atomic<bool> enttec_open_{false};
    std::atomic<bool> output_changed_{false};
    // A failed send of the output universe was reported; cleared by the
    // next send that works.
    bool send_failure_reported_ = false;
    // Universes received before the device is whole are dropped.
    std::atomic<bool> constructed_{false};

    std::mutex stop_mutex_;
    std::condition_variable stop_signal_;
    bool stop_ = false;
    std::thread thread_;
};

// The DMX device of the object graph; none while it does not exist.
extern qvl_iodmx* the_dmx_device;
