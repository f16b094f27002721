#pragma once
// The OSC manager: the reply sender. One instance; instance() is none until
// the object graph builds it.
#include <cstddef>

class qvl_osc {
public:
    qvl_osc();
    ~qvl_osc();
    qvl_osc(const qvl_osc&) = delete;
    qvl_osc& operator=(const qvl_osc&) = delete;

    static qvl_osc* instance() { return instance_; }

    // Sends the packet over UDP to "/osc/sendingreply/" address and port
    // (default 7003) while "/osc/" sendingreply is on (default off); nothing
    // otherwise. Any thread.
    void send_reply(const char* packet, size_t size);

private:
    static inline qvl_osc* instance_ = nullptr;
};
