// DMX pixel patch documents of any content: the patch element is read for a
// grab of the size its section names (sides cut to a few pixels, so that
// its entries can fit), and an accepted patch turns one grab into its block.
#include "fuzz/qvl_fuzz_xml.h"
#include "keystone/qvl_dmx_output.h"
#include "keystone/qvl_dmx_patch.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// The largest side of the grab the patch is read for.
const int largest_side = 16;

// The section's size attribute, cut to 0..largest_side.
int32_t grab_side(const TiXmlElement& patch, const char* name)
{
    int side = 0;
    const TiXmlElement* section = patch.FirstChildElement("Section");
    if (section)
        section->QueryIntAttribute(name, &side);
    return std::clamp(side, 0, largest_side);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvl_fuzz_load_xml(data, size, [](const TiXmlDocument& document, qvl_widgetregistry&) {
        const TiXmlElement* root = document.RootElement();
        if (!root)
            return;
        const int32_t width = grab_side(*root, "SizeX");
        const int32_t height = grab_side(*root, "SizeY");
        qvl_dmx_patch patch;
        patch.load_xml(*root, width, height, "patch");
        TiXmlElement saved("Saved");
        patch.save_xml(saved);
        if (!patch.has_table())
            return;
        if (patch.output_size() < 0 || patch.output_size() > qvl_dmx_output::largest_artnet_block)
            std::abort();
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * qvl_dmx_patch::pixel_bytes, 200);
        std::vector<uint8_t> block(static_cast<size_t>(patch.output_size()));
        patch.apply(pixels.data(), static_cast<int64_t>(pixels.size()), block.data());
    });
    return 0;
}
