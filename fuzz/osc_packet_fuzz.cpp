// Datagrams of any content as the OSC manager receives them: the first byte
// picks the sender (this machine or another loopback address), the rest is
// queued and run by one frame step through the shape checks and the
// dispatch to the fixed addresses, the TUIO device and the widgets.
#include "core/qvl_settings.h"
#include "fuzz/qvl_fuzz_environment.h"
#include "io/qvl_addressresolver.h"
#include "io/qvl_iotuio.h"
#include "io/qvl_osc.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvl_fuzz_environment();
    static qvl_use<qvl_settings> settings;
    static const bool gate_open = [] {
        settings->set_bool("/osc/rs232/", "receive_osc_rs232", true);
        settings->set_bool("/osc/broadcast/", "timesync", true);
        settings->set_bool("/osc/", "dump_received", true);
        return true;
    }();
    static qvl_use<qvl_addressresolver> resolver;
    static qvl_osc osc;
    static qvl_iotuio tuio;
    the_tuio_device = &tuio;
    if (size == 0 || !gate_open)
        return 0;
    const IpEndpointName sender(127, 0, 0, (data[0] & 1) + 1, 7000);
    osc.queue_packet(reinterpret_cast<const char*>(data) + 1, size - 1, sender);
    osc.poll();
    return 0;
}
