// The loaders of the compound controls reading a document of any content: a
// spline control takes the points of the "SplineCurve" below the root and
// is evaluated across and beyond its range in every repeat mode; a colour
// picker takes the root's components when the root is a "ColorPicker".
#include "app/qvl_settings.h"
#include "fuzz/qvl_fuzz_environment.h"
#include "widgets/qvl_colorpicker.h"
#include "widgets/qvl_splinecontrol.h"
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
    const TiXmlElement* root = document.RootElement();
    qvl_widgetregistry& registry = qvl_widgetregistry::create();
    {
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
    }
    qvl_widgetregistry::destroy();
    return 0;
}
