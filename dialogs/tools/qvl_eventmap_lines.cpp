/*
 * Keeps mapping lines in a vector between two XML forms: read() parses them and forces type, delta
 * and time into usable values, the editing calls change them by index, and hand_back_element() or
 * html() writes out the result. The editing calls do not check their indices, so is_index() has to
 * hold before remove(), swap() or the index operators are used.
 */
#include "dialogs/tools/qvl_eventmap_lines.h"

#include "core/qvl_utils.h"
#include "io/qvl_iobase.h"

#include <tinyxml.h>
#include <wx/intl.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The four headings match the four cells that html() writes for a line.
const char* const html_table_start =
    "<table border=\"1\" width=\"100%\" style=\"border-collapse: collapse; border: solid;\"><colgroup>"
    "<col width=\"1*\"><col width=\"1*\"><col width=\"1*\"><col width=\"4*\"></colgroup>\n"
    "<tr> <th>Action</th> <th>Receiver</th> <th>Type</th> <th>Comment</th></tr>";
const char* const html_table_end = "</table>\n";

// A finite number of the attribute; 0, a new line's value, otherwise.
double number_attribute(const TiXmlElement& element, const char* name)
{
    double value = 0;
    return parse_xml_double(element.Attribute(name), value) && std::isfinite(value) ? value : 0;
}

// Works in one pass over the source, so the "&" of an inserted entity is not escaped again: a<b&c
// becomes a&lt;b&amp;c. Going byte by byte is sound for UTF-8, whose multi-byte characters contain
// no ASCII bytes.
std::string escaped(const std::string& text)
{
    std::string escaped_text;
    escaped_text.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            escaped_text += "&amp;";
            break;
        case '<':
            escaped_text += "&lt;";
            break;
        case '>':
            escaped_text += "&gt;";
            break;
        case '"':
            escaped_text += "&quot;";
            break;
        default:
            escaped_text += c;
        }
    }
    return escaped_text;
}

std::string html_cell(const wxString& text)
{
    return "<td>" + escaped(text.utf8_string()) + "</td>";
}

} // namespace

wxArrayString qvl_eventmap_lines::type_names()
{
    // The position of a name is its type number, so the order must stay and the count must be
    // highest_named_type + 1. wxTRANSLATE only marks the texts for extraction; the lookup below
    // runs on each call and follows the current language.
    static const char* const names[] = {
        wxTRANSLATE("do nothing"),      wxTRANSLATE("pass value"),        wxTRANSLATE("pass opposite value"),
        wxTRANSLATE("go to"),           wxTRANSLATE("go for and stop"),   wxTRANSLATE("go for and loop"),
        wxTRANSLATE("go for and bounce"), wxTRANSLATE("go to jittering"), wxTRANSLATE("randomly move")};
    wxArrayString translated;
    for (const char* name : names)
        translated.Add(wxGetTranslation(name));
    return translated;
}

void qvl_eventmap_lines::read(const TiXmlElement& set)
{
    lines_.clear();
    for (const TiXmlElement* element = set.FirstChildElement(qvl_iomapline::element_name); element;
         element = element->NextSiblingElement(qvl_iomapline::element_name)) {
        qvl_iomapline line = qvl_iomapline::from_xml(*element);
        // Overrides the type that from_xml set: a stored 12 becomes 8 and -3 becomes 0, so the
        // type is a valid position in type_names().
        line.type = std::clamp(qvl_iomapline::int_attribute(*element, "type", line.type), 0, highest_named_type);
        line.delta = number_attribute(*element, "delta");
        line.time = number_attribute(*element, "time");
        lines_.push_back(line);
    }
}

TiXmlElement qvl_eventmap_lines::hand_back_element() const
{
    TiXmlElement element("unused_vehicle");
    for (const qvl_iomapline& line : lines_)
        line.to_xml(element);
    return element;
}

std::string qvl_eventmap_lines::html(const qvl_iobase& device) const
{
    std::string text = html_table_start;
    for (const qvl_iomapline& line : lines_) {
        text += "<tr>\n";
        text += html_cell(device.key_to_text(line.key_a, line.key_b));
        text += html_cell(line.receiver);
        // The type goes out as its number, not its name, and the comment cell after it stays
        // blank.
        text += html_cell(wxString::Format("%d", line.type));
        text += "<td>  </td></tr>\n";
    }
    return text + html_table_end;
}

int64_t qvl_eventmap_lines::scripted() const
{
    return std::count_if(lines_.begin(), lines_.end(), [](const qvl_iomapline& line) { return !line.script.empty(); });
}

void qvl_eventmap_lines::add()
{
    lines_.emplace_back();
}

void qvl_eventmap_lines::remove(int index)
{
    lines_.erase(lines_.begin() + index);
}

void qvl_eventmap_lines::swap(int first, int second)
{
    std::swap(lines_[static_cast<size_t>(first)], lines_[static_cast<size_t>(second)]);
}
