/*
 * Runs the receiving socket on a joinable thread of its own. Entry() calls receive(), which binds,
 * publishes the socket under the mutex and then loops; stop() sets the flag and interrupts under
 * the same mutex, so one of the two sides is bound to see the other.
 */
#include "io/qvl_oscthread.h"

#include "core/qvl_log.h"
#include "io/OscListener.h"
#include "io/qvl_oscsocket.h"

#include <stdexcept>

qvl_oscthread::qvl_oscthread(const IpEndpointName& endpoint)
    : wxThread(wxTHREAD_JOINABLE), endpoint_(std::make_unique<IpEndpointName>(endpoint))
{
}

qvl_oscthread::~qvl_oscthread() = default;

void qvl_oscthread::stop()
{
    {
        // A socket bound after this sees the flag; one bound before keeps
        // the interruption until its loop looks.
        std::lock_guard<std::mutex> lock(socket_mutex_);
        stopping_ = true;
        if (socket_)
            socket_->interrupt();
    }
    // Waits with the mutex released: receive() may still need it to publish its socket, and
    // holding it here would deadlock.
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
    return nullptr;
}

void qvl_oscthread::receive()
{
    OscListener listener;
    auto socket = std::make_unique<qvl_oscsocket>(*endpoint_);
    qvl_oscsocket* bound = socket.get();
    {
        std::lock_guard<std::mutex> lock(socket_mutex_);
        socket_ = std::move(socket);
        if (stopping_)
            return;
    }
    // Runs outside the lock, or stop() could never reach interrupt(). The raw pointer stays good
    // because socket_ keeps the ownership.
    bound->run(listener);
}
