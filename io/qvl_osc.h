#pragma once
// The OSC manager: the reply sender and the track-sending flag. One
// instance; instance() is none until the object graph builds it.
#include <atomic>
#include <cstddef>

class qvl_osc {
public:
    qvl_osc();
    ~qvl_osc();
    qvl_osc(const qvl_osc&) = delete;
    qvl_osc& operator=(const qvl_osc&) = delete;

    // Any thread: the cache compressor reports through it.
    static qvl_osc* instance() { return instance_.load(); }

    // Sends the packet over UDP to "/osc/sendingreply/" address (default
    // "10.0.0.2") and port (default 7003) while "/osc/" sendingreply is on
    // (default off); nothing otherwise. Any thread.
    void send_reply(const char* packet, size_t size);

    // Raised when a track changed: the active track's layers are to be sent.
    // Main thread only.
    bool track_sending() const { return track_sending_; }
    void set_track_sending(bool on) { track_sending_ = on; }

private:
    static inline std::atomic<qvl_osc*> instance_{nullptr};

    bool track_sending_ = false;
};
