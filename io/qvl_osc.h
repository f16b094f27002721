#pragma once
// The OSC manager: the reply sender, the track-sending flag and the
// forwarding of input events. One instance; instance() is none until the
// object graph builds it. Device threads read instance() when they post.
#include "io/qvl_iovalue.h"

#include <atomic>
#include <cstddef>

class qvl_iobase;

class qvl_osc {
public:
    qvl_osc();
    ~qvl_osc();
    qvl_osc(const qvl_osc&) = delete;
    qvl_osc& operator=(const qvl_osc&) = delete;

    // Any thread: the cache compressor and the device threads report through it.
    static qvl_osc* instance() { return instance_.load(); }

    // Sends the packet over UDP to "/osc/sendingreply/" address (default
    // "10.0.0.2") and port (default 7003) while "/osc/" sendingreply is on
    // (default off); nothing otherwise. Any thread.
    void send_reply(const char* packet, size_t size);

    // An input event that a device posted, on the posting thread under the
    // device's mutex; its key text is the device's to give. Nothing is
    // forwarded yet.
    void forward_io_event(const qvl_iobase& device, int key_a, int key_b, qvl_iovalue value);

    // Raised when a track changed: the active track's layers are to be sent.
    // Main thread only.
    bool track_sending() const { return track_sending_; }
    void set_track_sending(bool on) { track_sending_ = on; }

private:
    static inline std::atomic<qvl_osc*> instance_{nullptr};

    bool track_sending_ = false;
};
