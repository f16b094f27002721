// The route loader with its formula text: the document's first "InnerWidget"
// element is loaded into a widget beside a named widget "master" and a
// widget of file id 2 of the same load, so routes out of it, into it from a
// name and to a name all resolve; then update passes evaluate the formulas,
// the widget is saved and its routes are loaded again from what it wrote.
#include "app/qvl_settings.h"
#include "fuzz/qvl_fuzz_environment.h"
#include "widgets/qvl_button.h"
#include "widgets/qvl_widgetregistry.h"

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvl_fuzz_environment();
    // Load errors are reported through the settings; one use for the whole run.
    static qvl_use<qvl_settings> settings;

    const std::string text(reinterpret_cast<const char*>(data), size);
    TiXmlDocument document;
    document.Parse(text.c_str());
    const TiXmlElement* inner = document.FirstChildElement("InnerWidget");
    if (!inner)
        return 0;
    qvl_widgetregistry& registry = qvl_widgetregistry::create();
    {
        qvl_button master;
        master.set_name("master");
        qvl_button other;
        qvl_button owner;
        master.set_value(0.5f);
        for (int load = 0; load < 2; ++load) {
            const int64_t offset = registry.new_load_offset();
            registry.add_loaded(other, 2, offset);
            owner.load_xml(inner, offset);
            registry.update_widgets();
            registry.delete_queued();
            TiXmlElement saved("Saved");
            owner.save_xml(saved);
            if (load == 0) {
                TiXmlElement* written = saved.FirstChildElement("InnerWidget");
                if (written)
                    owner.load_xml(written, registry.new_load_offset());
            }
        }
    }
    registry.delete_queued();
    qvl_widgetregistry::destroy();
    return 0;
}
