// The mixer's loaders reading a document of any content: the first "Layer"
// element below the root loads into a layer that may find the clip saved
// with it (file id 1), and the first "Track" element into a track; the layer
// then saves itself again.
#include "fuzz/qvl_fuzz_xml.h"
#include "media/qvl_clip.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_track.h"
#include "widgets/qvl_widgetregistry.h"

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

const TiXmlElement* first_named(const TiXmlElement* root, const char* name)
{
    if (!root)
        return nullptr;
    if (root->ValueStr() == name)
        return root;
    return root->FirstChildElement(name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvl_fuzz_load_xml(data, size, [](const TiXmlDocument& document, qvl_widgetregistry& registry) {
        const TiXmlElement* root = document.RootElement();
        const int64_t offset = registry.new_load_offset();
        qvl_clip* clip = new qvl_clip;
        registry.add_loaded(*clip, 1, offset);
        auto layer = std::make_unique<qvl_layer>();
        layer->load_xml(first_named(root, "Layer"), offset);
        TiXmlElement saved("Show");
        layer->save_xml(saved);
        auto track = std::make_unique<qvl_track>();
        track->load_xml(first_named(root, "Track"), offset);
        track->save_xml(saved);
        layer.reset();
        track.reset();
        registry.queue_delete(qvl_ptr<qvl_widget>(clip));
    });
    return 0;
}
