#include "io/qvl_osc.h"

#include "app/qvl_log.h"
#include "app/qvl_settings.h"

#include <oscpack/ip/IpEndpointName.h>
#include <oscpack/ip/UdpSocket.h>

#include <exception>
#include <string>

qvl_osc::qvl_osc()
{
    instance_ = this;
}

qvl_osc::~qvl_osc()
{
    qvl_osc* self = this;
    instance_.compare_exchange_strong(self, nullptr);
}

void qvl_osc::send_reply(const char* packet, size_t size)
{
    qvl_use<qvl_settings> settings;
    if (!settings->get_bool("/osc/", "sendingreply", false))
        return;
    const std::string address = settings->get_string("/osc/sendingreply/", "address", "10.0.0.2").utf8_string();
    const int port = settings->get_int("/osc/sendingreply/", "port", 7003);
    try {
        UdpTransmitSocket socket(IpEndpointName(address.c_str(), port));
        socket.Send(packet, static_cast<int>(size));
    } catch (const std::exception& error) {
        QVL_ERROR(wxString::Format("OSC reply to %s:%d failed: %s", address, port, error.what()));
    }
}

void qvl_osc::forward_io_event(const qvl_iobase&, int, int, qvl_iovalue)
{
}
