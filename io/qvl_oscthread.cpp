#include "io/qvl_oscthread.h"

#include "app/qvl_log.h"
#include "io/OscListener.h"

#include <oscpack/ip/UdpSocket.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

// How often the teardown repeats its break while the thread has not ended.
constexpr std::chrono::milliseconds break_interval(10);

} // namespace

qvl_oscthread::qvl_oscthread(const IpEndpointName& endpoint)
    : wxThread(wxTHREAD_JOINABLE), endpoint_(std::make_unique<IpEndpointName>(endpoint))
{
}

qvl_oscthread::~qvl_oscthread() = default;

void qvl_oscthread::stop()
{
    {
        std::lock_guard<std::mutex> lock(socket_mutex_);
        stopping_ = true;
    }
    // A break that comes before the loop has started is lost, so it is
    // repeated until the thread is gone.
    while (!ended_) {
        {
            std::lock_guard<std::mutex> lock(socket_mutex_);
            if (socket_)
                socket_->AsynchronousBreak();
        }
        std::this_thread::sleep_for(break_interval);
    }
    Wait();
}

wxThread::ExitCode qvl_oscthread::Entry()
{
    try {
        receive();
    } catch (const std::runtime_error& error) {
        QVL_ERROR("OSC init error: " + wxString::FromUTF8(error.what()).Trim() + " (Port already in use?)");
    } catch (...) {
        QVL_ERROR("severe exception at qvl_osc");
    }
    ended_ = true;
    return nullptr;
}

void qvl_oscthread::receive()
{
    OscListener listener;
    auto socket = std::make_unique<UdpListeningReceiveSocket>(*endpoint_, &listener);
    UdpListeningReceiveSocket* bound = socket.get();
    {
        std::lock_guard<std::mutex> lock(socket_mutex_);
        socket_ = std::move(socket);
        if (stopping_)
            return;
    }
    bound->Run();
}
