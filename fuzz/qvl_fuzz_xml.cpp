/*
 * Parses the input, hands the document to the loader with a registry created for the call, and
 * destroys that registry afterwards, so the loader must keep no reference to either.
 */
#include "fuzz/qvl_fuzz_xml.h"

#include "core/qvl_settings.h"
#include "core/qvl_xml_text.h"
#include "fuzz/qvl_fuzz_environment.h"
#include "widgets/qvl_widgetregistry.h"

#include <tinyxml.h>

#include <string>

void qvl_fuzz_load_xml(const uint8_t* data, size_t size,
                       const std::function<void(const TiXmlDocument&, qvl_widgetregistry&)>& load)
{
    // Comes first because it sets the configuration folder before the settings are used.
    qvl_fuzz_environment();
    static qvl_use<qvl_settings> settings; // one use for the whole run
    TiXmlDocument document;
    wxString problem;
    parse_xml_text(std::string(reinterpret_cast<const char*>(data), size), document, problem);
    qvl_widgetregistry& registry = qvl_widgetregistry::create();
    load(document, registry);
    qvl_widgetregistry::destroy();
}
