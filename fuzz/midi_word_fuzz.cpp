// The MIDI device decoding any run of input words, as its input thread does:
// every four bytes one message word with a time stamp, then one frame step
// dispatches what was posted.
#include "fuzz/qvl_fuzz_environment.h"
#include "io/qvl_iomidi.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvl_fuzz_environment();
    static qvl_iomidi device;
    for (size_t at = 0; at + sizeof(PmMessage) <= size; at += sizeof(PmMessage)) {
        PmEvent event{};
        std::memcpy(&event.message, data + at, sizeof(PmMessage));
        event.timestamp = static_cast<PmTimestamp>(at);
        device.decode(event);
    }
    device.process_pending();
    return 0;
}
