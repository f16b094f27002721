// The route loader with its formula text: the document's first "InnerWidget"
// element is loaded into a widget beside a named widget "master" and a
// widget of file id 2 of the same load, so routes out of it, into it from a
// name and to a name all resolve; then update passes evaluate the formulas,
// the widget is saved and its routes are loaded again from what it wrote.
#include "fuzz/qvl_fuzz_xml.h"
#include "widgets/qvl_button.h"
#include "widgets/qvl_widgetregistry.h"

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvl_fuzz_load_xml(data, size, [](const TiXmlDocument& document, qvl_widgetregistry& registry) {
        const TiXmlElement* inner = document.FirstChildElement("InnerWidget");
        if (!inner)
            return;
        {
            qvl_button master;
            master.set_name("master");
            qvl_button other;
            qvl_button owner;
            master.set_value(0.5f);
            for (int load = 0; load < 2; ++load) {
                const int64_t offset = registry.new_load_offset();
                registry.add_loaded(other, 2, offset);
                owner.qvl_widget::load_xml(inner, offset);
                registry.update_widgets();
                registry.delete_queued();
                TiXmlElement saved("Saved");
                owner.save_xml(saved);
                if (load == 0)
                    owner.load_xml(saved.FirstChildElement("Button"), registry.new_load_offset());
            }
        }
        registry.delete_queued();
    });
    return 0;
}
