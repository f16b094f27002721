// IO commands of any text run against the MIDI, DMX and keyboard devices,
// then one frame step dispatches what they posted.
#include "fuzz/qvl_fuzz_environment.h"
#include "io/qvl_iodmx.h"
#include "io/qvl_iokeyboard.h"
#include "io/qvl_iomidi.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvl_fuzz_environment();
    static qvl_iomidi midi;
    static qvl_iodmx dmx;
    static qvl_iokeyboard keyboard;
    the_midi_device = &midi;
    the_dmx_device = &dmx;
    the_keyboard_device = &keyboard;
    qvl_iobase::simulate_event_list(wxString::FromUTF8(reinterpret_cast<const char*>(data), size));
    qvl_iobase::process_io_events();
    return 0;
}
