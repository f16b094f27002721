/*
 * Reads numbers and texts from XML attributes; a number's field is written only when its text is
 * accepted, so a default set beforehand survives.
 */
#include "widgets/qvl_xml_attributes.h"

#include "core/qvl_text_of_bytes.h"
#include "core/qvl_utils.h"

#include <tinyxml.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

void read_float_attribute(const TiXmlElement& element, const char* name, float& field)
{
    parse_xml_float(element.Attribute(name), field);
}

void read_double_attribute(const TiXmlElement& element, const char* name, double& field)
{
    double value = 0;
    const char* text = element.Attribute(name);
    if (text && parse_xml_double(text, value) && std::isfinite(value))
        field = value;
}

void read_int_attribute(const TiXmlElement& element, const char* name, int& field)
{
    const char* text = element.Attribute(name);
    if (!text)
        return;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it, so an old error would reject a good
    // number.
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    // 3000000000 fits a long long but exceeds INT_MAX, so it leaves the field alone.
    if (end != text && errno == 0 && value >= INT_MIN && value <= INT_MAX)
        field = static_cast<int>(value);
}

wxString text_attribute(const TiXmlElement& element, const char* name)
{
    return qvl_text_of_bytes(element.Attribute(name));
}
