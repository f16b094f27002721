// DMX fixture documents of any content: the fixture's element is read as a
// fixture file is, written again, and the fixture sends a grab of a few
// pixels (onto no interface, as before the devices start).
#include "fuzz/qvl_fuzz_xml.h"
#include "keystone/qvl_dmx_fixture.h"

#include <tinyxml.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// A grab of three pixels, R, G, B, A each.
const std::array<uint8_t, 12> grabbed_pixels{10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvl_fuzz_load_xml(data, size, [](const TiXmlDocument& document, qvl_widgetregistry&) {
        const TiXmlElement* root = document.RootElement();
        if (!root)
            return;
        qvl_dmx_fixture fixture;
        fixture.read_xml(*root);
        TiXmlElement saved("Saved");
        fixture.write_xml(saved);
        for (const int64_t start : {int64_t(0), int64_t(fixture.matrix_dmx_start)}) {
            if (fixture.send_rgba(grabbed_pixels.data(), grabbed_pixels.size(), start) < 0)
                std::abort();
        }
    });
    return 0;
}
