#pragma once
// The OSC manager's receive thread: binds a UDP socket to the endpoint and
// hands every datagram, unparsed and whole, to the manager's queue until it
// is stopped. A failure to bind is reported once and ends the thread.
#include <oscpack/ip/IpEndpointName.h>
#include <wx/thread.h>

#include <memory>
#include <mutex>

class qvl_oscsocket;

class qvl_oscthread : public wxThread {
public:
    explicit qvl_oscthread(const IpEndpointName& endpoint);
    ~qvl_oscthread() override;

    // Breaks the receive loop, also one the thread is only about to enter,
    // and waits until the thread has ended.
    void stop();

protected:
    ExitCode Entry() override;

private:
    void receive();

    std::unique_ptr<qvl_oscsocket> socket_;
    std::unique_ptr<IpEndpointName> endpoint_;
    std::mutex socket_mutex_;
    bool stopping_ = false;
};
