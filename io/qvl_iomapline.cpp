/*
 * Converts mapping lines between their XML element and the struct, and supplies the limits for
 * sets and single lines. Reading starts from a default line and overwrites a number only when its
 * attribute can be used, so a damaged number does not stop the rest from being read. The limits
 * are only handed out here; from_xml does not apply them.
 */
#include "io/qvl_iomapline.h"

#include "core/qvl_document_bounds.h"
#include "core/qvl_text_of_bytes.h"
#include "core/qvl_utils.h"
#include "io/qvl_scripttext.h"

#include <tinyxml.h>
#include <wx/intl.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

// A finite decimal number at the start of the attribute's text; anything
// else leaves the field.
void read_number(const TiXmlElement& element, const char* name, double& field)
{
    double value = 0;
    if (parse_xml_double(element.Attribute(name), value) && std::isfinite(value))
        field = value;
}

} // namespace

const qvl_document_bounds& qvl_iomapline::set_bounds()
{
    // Built on the first call and shared by all later ones. The first entry counts all the line
    // elements, the second only those that have a "script" attribute.
    static const qvl_document_bounds bounds(
        wxTRANSLATE("a mapping set"), {},
        {{element_name, most_file_lines, wxTRANSLATE("mapping lines")},
         {element_name, most_file_scripts, wxTRANSLATE("mapping lines with a script"), nullptr, false, "script"}});
    return bounds;
}

const qvl_document_bounds& qvl_iomapline::line_bounds()
{
    static const qvl_document_bounds bounds(wxTRANSLATE("a mapping line"),
                                            {{"keyA", INT_MIN, INT_MAX, true},
                                             {"keyB", INT_MIN, INT_MAX, true},
                                             {"type", no_change, highest_type, true},
                                             {"delta", -largest_delta, largest_delta, false},
                                             {"time", -longest_time, longest_time, false}},
                                            {});
    return bounds;
}

int qvl_iomapline::int_attribute(const TiXmlElement& element, const char* name, int fallback)
{
    const char* text = element.Attribute(name);
    if (!text)
        return fallback;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number. "12abc" gives 12; "3000000000" fits long long but not int
    // and gives the fallback.
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (end == text || errno != 0 || value < INT_MIN || value > INT_MAX)
        return fallback;
    return static_cast<int>(value);
}

qvl_iomapline qvl_iomapline::from_xml(const TiXmlElement& element)
{
    qvl_iomapline line;
    line.key_a = int_attribute(element, "keyA", line.key_a);
    line.key_b = int_attribute(element, "keyB", line.key_b);
    const int type = int_attribute(element, "type", line.type);
    // An unknown type such as 42 leaves the default set_at_once, and the step below then clears
    // the line's delta and time as well.
    if (type >= no_change && type <= highest_type)
        line.type = type;
    read_number(element, "delta", line.delta);
    read_number(element, "time", line.time);
    if (line.type == set_at_once || line.type == inverse_later) {
        line.delta = 0;
        line.time = 0;
    }
    const char* receiver = element.Attribute("receiver");
    line.receiver = qvl_text_of_bytes(receiver);
    if (const char* script = element.Attribute("script"))
        line.script = decode_script_text(wxString::FromUTF8(script));
    return line;
}

void qvl_iomapline::to_xml(TiXmlElement& parent) const
{
    TiXmlElement element(element_name);
    element.SetAttribute("keyA", key_a);
    element.SetAttribute("keyB", key_b);
    element.SetAttribute("receiver", receiver.utf8_string());
    // Leaving the attribute out for an empty script matters to set_bounds, which counts the lines
    // that have one.
    if (!script.empty())
        element.SetAttribute("script", encode_script_text(script).utf8_string());
    element.SetAttribute("delta", format_xml_double(delta));
    element.SetAttribute("time", format_xml_double(time));
    element.SetAttribute("type", type);
    // TinyXML inserts a copy of the element, so the local one may go out of scope here.
    parent.InsertEndChild(element);
}
