// A TUIO message of any content as the OSC dispatch hands it to the TUIO
// device: the OSC reader's checks take or refuse it, the device reads its
// "alive" or "set" command, and the events it posts are dispatched. The
// device lives for the run, so that "set" finds the sessions of an earlier
// "alive".
#include "fuzz/qvl_fuzz_environment.h"
#include "io/qvl_iotuio.h"
#include "io/qvl_oscreceived.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvl_fuzz_environment();
    static qvl_iotuio tuio;
    const std::optional<qvl_oscreceived> message = qvl_oscreceived::read(reinterpret_cast<const char*>(data), size);
    if (message)
        tuio.handle_osc(*message, IpEndpointName());
    tuio.process_pending();
    return 0;
}
