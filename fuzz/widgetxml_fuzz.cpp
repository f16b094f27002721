// The widget loader reading a document of any content: every "Button"
// element becomes a button (its value, its "InnerWidget" box, id and routes),
// then one update pass resolves and evaluates the routes.
#include "fuzz/qvl_fuzz_xml.h"
#include "widgets/qvl_button.h"
#include "widgets/qvl_widgetregistry.h"

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

void load_buttons(const TiXmlNode& parent, int64_t load_offset,
                  std::vector<std::unique_ptr<qvl_button>>& buttons)
{
    for (const TiXmlElement* child = parent.FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (child->ValueStr() == "Button") {
            buttons.push_back(std::make_unique<qvl_button>());
            buttons.back()->load_xml(child, load_offset);
        }
        load_buttons(*child, load_offset, buttons);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvl_fuzz_load_xml(data, size, [](const TiXmlDocument& document, qvl_widgetregistry& registry) {
        std::vector<std::unique_ptr<qvl_button>> buttons;
        load_buttons(document, registry.new_load_offset(), buttons);
        for (const auto& button : buttons)
            button->update();
    });
    return 0;
}
