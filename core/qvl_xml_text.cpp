#include "core/qvl_xml_text.h"

#include "core/qvl_show_file.h"
#include "core/qvl_utils.h"
#include "core/qvl_xml_measure.h"

#include <tinyxml.h>
#include <wx/intl.h>
#include <wx/strconv.h>

#include <algorithm>

namespace {

const char* const utf8_byte_order_mark = "\xEF\xBB\xBF";
const char* const blanks = " \t\r\n";

// What the text's tags open: the deepest nesting of elements, how many
// elements and attributes there are together, and the most attributes of
// one element.
struct opened_elements {
    int deepest = 0;
    int64_t nodes = 0;
    int64_t most_attributes = 0;
};

// The attributes of the tag from its '<' to its end, counted by the signs
// that join their names and values (those inside quoted values aside); end
// is where the tag ends, or the end of the text.
int64_t count_attributes(const std::string& text, size_t at, size_t& end)
{
    int64_t attributes = 0;
    char quote = '\0';
    for (end = at + 1; end < text.size() && (quote || text[end] != '>'); ++end) {
        const char c = text[end];
        if (quote)
            quote = c == quote ? '\0' : quote;
        else if (c == '"' || c == '\'')
            quote = c;
        else if (c == '=')
            ++attributes;
    }
    return attributes;
}

opened_elements count_elements(const std::string& text)
{
    opened_elements opened;
    int depth = 0;
    for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
        const char next = at + 1 < text.size() ? text[at + 1] : '\0';
        if (next == '/') {
            --depth;
        } else if (next != '!' && next != '?') {
            size_t end = 0;
            const int64_t attributes = count_attributes(text, at, end);
            opened.nodes += 1 + attributes;
            opened.most_attributes = std::max(opened.most_attributes, attributes);
            if (end >= text.size() || text[end - 1] != '/')
                opened.deepest = std::max(opened.deepest, ++depth);
            at = std::min(end, text.size() - 1);
        }
    }
    return opened;
}

// Control characters other than tab and line ends never stand in XML text;
// the program writes them as character references.
bool holds_binary_data(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 && c != '\t' && c != '\n' && c != '\r';
    });
}

// Where the markup starts: after a byte order mark and blanks.
size_t first_markup(const std::string& text)
{
    const size_t start = text.compare(0, 3, utf8_byte_order_mark) == 0 ? 3 : 0;
    return text.find_first_not_of(blanks, start);
}

// Checked without making a wide copy, which takes four bytes a character.
bool is_utf8(const std::string& text)
{
    return text.empty() || wxConvUTF8.ToWChar(nullptr, 0, text.data(), text.size()) != wxCONV_FAILED;
}

// Why a document that opens so many elements is refused; empty when it is
// not.
wxString opened_fault(const opened_elements& opened, int64_t most_nodes)
{
    if (opened.deepest > deepest_xml_nesting)
        return wxString::Format(_("its elements are nested deeper than %d levels"), deepest_xml_nesting);
    if (opened.most_attributes > most_xml_attributes)
        return wxString::Format(_("an element of it holds more than %d attributes"), most_xml_attributes);
    if (opened.nodes > most_nodes)
        return wxString::Format(_("it holds more than %lld elements and attributes together"),
                                static_cast<long long>(most_nodes));
    return wxString();
}

// Why the text is no document the parser may read; empty when it may.
wxString refusal(const std::string& text, int64_t most_nodes)
{
    const size_t markup = first_markup(text);
    if (markup == std::string::npos)
        return _("it is empty");
    if (holds_binary_data(text))
        return _("it holds binary data, not XML text");
    if (text[markup] != '<')
        return _("it is not XML text");
    return opened_fault(count_elements(text), most_nodes);
}

} // namespace

wxString xml_text_fault(const std::string& text)
{
    const wxString too_large = xml_size_fault(text.size());
    return too_large.empty() ? refusal(text, most_xml_nodes) : too_large;
}

wxString xml_document_fault(const TiXmlDocument& document)
{
    qvl_xml_measure measure;
    document.Accept(&measure);
    const wxString too_large = xml_size_fault(measure.bytes());
    if (!too_large.empty())
        return too_large;
    if (measure.nodes() == 0)
        return _("it is empty");
    return opened_fault({measure.deepest(), measure.nodes(), measure.most_attributes()}, most_xml_nodes);
}

bool parse_xml_text(const std::string& text, TiXmlDocument& document, wxString& problem, int64_t most_nodes)
{
    problem = refusal(text, most_nodes);
    if (!problem.empty())
        return false;
    document.Parse(text.c_str(), nullptr, is_utf8(text) ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_LEGACY);
    if (!document.Error())
        return true;
    problem = wxString::Format(_("its XML text is damaged at line %d (%s)"), document.ErrorRow(),
                               wxString::FromUTF8(document.ErrorDesc()));
    return false;
}

wxString xml_size_fault(size_t bytes)
{
    if (bytes <= largest_xml_file)
        return wxString();
    return wxString::Format(_("it is larger than %d MB"), static_cast<int>(largest_xml_file >> 20));
}

bool read_xml_file(const wxString& file_name, std::string& text, wxString& problem)
{
    return read_xml_file(qvl_show_file(file_name), text, problem);
}

bool read_xml_file(const qvl_show_file& file, std::string& text, wxString& problem)
{
    switch (file.read_all(largest_xml_file, text)) {
    case qvl_file_read::complete:
        return true;
    case qvl_file_read::too_large:
        problem = xml_size_fault(largest_xml_file + 1);
        return false;
    case qvl_file_read::unreadable:
        break;
    }
    problem = file.is_open() ? _("the file cannot be read") : file.refusal();
    return false;
}

bool load_xml_file(const wxString& file_name, TiXmlDocument& document, wxString& problem, int64_t most_nodes)
{
    std::string text;
    return read_xml_file(file_name, text, problem) && parse_xml_text(text, document, problem, most_nodes);
}

std::function<bool(const wxString& path, wxString& problem)>
document_check(bool (*read)(const wxString& path, TiXmlDocument& document, wxString& problem))
{
    return [read](const wxString& path, wxString& problem) {
        TiXmlDocument document;
        return read(path, document, problem);
    };
}
