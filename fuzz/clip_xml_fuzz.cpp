// The clip loader reading a document of any content: every "Clip" element is
// loaded into one clip, which then writes itself out again.
#include "fuzz/qvl_fuzz_xml.h"
#include "media/qvl_clip.h"
#include "widgets/qvl_widgetregistry.h"

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>

namespace {

void load_clips(const TiXmlNode& parent, qvl_clip& clip, qvl_widgetregistry& registry)
{
    for (const TiXmlElement* child = parent.FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (child->ValueStr() == "Clip") {
            clip.load_xml(child, registry.new_load_offset());
            TiXmlElement saved("layer");
            clip.save_xml(saved);
        }
        load_clips(*child, clip, registry);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvl_fuzz_load_xml(data, size, [](const TiXmlDocument& document, qvl_widgetregistry& registry) {
        qvl_clip clip;
        load_clips(document, clip, registry);
    });
    return 0;
}
