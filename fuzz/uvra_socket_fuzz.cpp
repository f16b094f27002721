// The UVRA grabber's socket handler on a real connection: a server on
// 127.0.0.1 takes the grabber's connection and sends the input in chunks
// (each chunk's first byte gives the length of the rest, up to 15 bytes);
// after each chunk the grabber's socket notification for input runs through
// its event table, as the event loop runs it. Reads wait for nothing, so a
// short greeting closes the connection at once; every input starts on a
// fresh connection.
#include "core/qvl_settings.h"
#include "fuzz/qvl_fuzz_environment.h"
#include "keystone/qvl_keystone2grabber_uvra.h"
#include "widgets/qvl_widgetregistry.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

const int fuzz_connect_limit_ms = 5000;
const uint8_t fuzz_chunk_mask = 0x0F;

// A listening socket of 127.0.0.1 on a free port; its port.
int fuzz_listener(int& port)
{
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof where;
    if (bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 || listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&where), &length) != 0)
        abort();
    port = ntohs(where.sin_port);
    return listener;
}

// Runs the window events until the grabber is connected.
bool fuzz_wait_connected(const qvl_keystone2grabber_uvra& grabber)
{
    static wxEventLoop own_loop;
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    wxEventLoopActivator activate(loop ? loop : &own_loop);
    wxStopWatch watch;
    while (!grabber.connected() && watch.Time() < fuzz_connect_limit_ms) {
        wxEventLoopBase* active = wxEventLoopBase::GetActive();
        while (active->Pending())
            active->Dispatch();
        wxTheApp->ProcessPendingEvents();
        wxMilliSleep(1);
    }
    return grabber.connected();
}

struct fuzz_setup {
    int listener = -1;
    std::unique_ptr<qvl_keystone2grabber_uvra> grabber;

    fuzz_setup()
    {
        qvl_fuzz_environment();
        // The grabber's pivots are widgets of the registry, for the whole run.
        qvl_widgetregistry::create();
        int port = 0;
        listener = fuzz_listener(port);
        {
            qvl_use<qvl_settings> settings;
            settings->set_string("/io/uvra/", "server_host", "127.0.0.1");
            settings->set_int("/io/uvra/", "server_port", port);
        }
        grabber = std::make_unique<qvl_keystone2grabber_uvra>();
        grabber->set_io_timeout(0);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz_setup setup;
    qvl_keystone2grabber_uvra& grabber = *setup.grabber;
    grabber.connect();
    const int server = accept4(setup.listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (server < 0 || !fuzz_wait_connected(grabber))
        abort();
    size_t at = 0;
    while (at < size) {
        const size_t chunk = std::min<size_t>(data[at] & fuzz_chunk_mask, size - at - 1);
        if (chunk > 0 && send(server, data + at + 1, chunk, MSG_NOSIGNAL) != static_cast<ssize_t>(chunk))
            break;
        at += chunk + 1;
        wxSocketEvent input(qvl_keystone2grabber_uvra::socket_id);
        input.m_event = wxSOCKET_INPUT;
        grabber.ProcessEvent(input);
    }
    close(server);
    return 0;
}
