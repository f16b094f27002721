#include "widgets/qvl_xml_attributes.h"

#include "app/qvl_utils.h"

#include <tinyxml.h>

void read_float_attribute(const TiXmlElement& element, const char* name, float& field)
{
    double value = 0;
    const char* text = element.Attribute(name);
    if (text && parse_xml_double(text, value))
        field = static_cast<float>(value);
}
