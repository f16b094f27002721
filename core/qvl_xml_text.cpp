#include "core/qvl_xml_text.h"

#include "core/qvl_utils.h"

#include <tinyxml.h>
#include <wx/intl.h>

#include <algorithm>

namespace {

// The deepest nesting of elements the text opens, counted from its tags.
int nesting_depth(const std::string& text)
{
    int depth = 0;
    int deepest = 0;
    for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
        const char next = at + 1 < text.size() ? text[at + 1] : '\0';
        if (next == '/') {
            --depth;
        } else if (next != '!' && next != '?') {
            const size_t end = text.find('>', at);
            if (end == std::string::npos || text[end - 1] != '/')
                deepest = std::max(deepest, ++depth);
        }
    }
    return deepest;
}

} // namespace

bool parse_xml_text(const std::string& text, TiXmlDocument& document, wxString& problem)
{
    if (nesting_depth(text) > deepest_xml_nesting) {
        problem = _("elements nested too deep");
        return false;
    }
    const bool utf8 = text.empty() || !wxString::FromUTF8(text.data(), text.size()).empty();
    document.Parse(text.c_str(), nullptr, utf8 ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_LEGACY);
    if (!document.Error())
        return true;
    problem = wxString::Format(_("%s, line %d"), wxString::FromUTF8(document.ErrorDesc()), document.ErrorRow());
    return false;
}

bool load_xml_file(const wxString& file_name, TiXmlDocument& document, wxString& problem)
{
    std::string text;
    if (!read_whole_file(file_name, text)) {
        problem = _("the file cannot be read");
        return false;
    }
    return parse_xml_text(text, document, problem);
}
