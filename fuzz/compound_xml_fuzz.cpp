// The loaders of the compound controls reading a document of any content: a
// spline control takes the points of the "SplineCurve" below the root and
// is evaluated across and beyond its range in every repeat mode; a colour
// picker takes the root's components when the root is a "ColorPicker".
#include "fuzz/qvl_fuzz_xml.h"
#include "widgets/qvl_colorpicker.h"
#include "widgets/qvl_splinecontrol.h"
#include "widgets/qvl_widgetregistry.h"

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvl_fuzz_load_xml(data, size, [](const TiXmlDocument& document, qvl_widgetregistry& registry) {
        const TiXmlElement* root = document.RootElement();
        qvl_splinecontrol curve;
        curve.load_xml(root, registry.new_load_offset());
        for (int mode = 0; mode < 4; ++mode) {
            curve.set_repeat_mode(mode);
            for (int i = -20; i <= 40; ++i)
                curve.evaluate(i * 0.05);
        }
        qvl_colorpicker picker;
        if (root && root->ValueStr() == "ColorPicker")
            picker.load_xml(root, registry.new_load_offset());
        picker.set_color(picker.get_color().r, picker.get_color().g, picker.get_color().b, picker.get_alpha());
    });
    return 0;
}
