/*
 * Walks a TinyXML tree once and adds up the bytes its printer would write, along with the node,
 * attribute and nesting counts. The document's Accept drives it: VisitEnter counts an opening tag,
 * the Visit overloads what lies between, VisitExit the closing tag. They share depth_ for indents
 * and simple_text_ for text kept on its element's line. No total is ever reset, so each document
 * needs a fresh object.
 */
#include "core/qvl_xml_measure.h"

#include <algorithm>
#include <cstring>

namespace {

// TiXmlPrinter's own.
const size_t indent_bytes = 4;
const size_t line_break_bytes = 1;

// "<" of a tag, " />" of an empty one, ">" of one that holds others; a
// space before each attribute, and its "=" and two quotes.
const size_t open_bytes = 1;
const size_t empty_end_bytes = 3;
const size_t full_end_bytes = 1;
const size_t attribute_marks = 4;
// "</" and ">" of a closing tag; "<!--" and "-->" of a comment; "<" and ">"
// of an unknown tag.
const size_t closing_marks = 3;
const size_t comment_marks = 7;
const size_t unknown_marks = 2;

// A lone plain text shares its element's line; a second child or a CDATA section puts the content
// on lines of its own.
bool is_simple_text(const TiXmlElement& element)
{
    const TiXmlNode* first = element.FirstChild();
    return first && first->ToText() && element.LastChild() == first && !first->ToText()->CDATA();
}

} // namespace

void qvl_xml_measure::add_indent()
{
    bytes_ += indent_bytes * static_cast<size_t>(depth_);
}

void qvl_xml_measure::add_line_break()
{
    bytes_ += line_break_bytes;
}

size_t qvl_xml_measure::encoded(const std::string& text)
{
    // EncodeString appends to its target, so without the clear the previous text would be counted
    // again.
    scratch_.clear();
    TiXmlBase::EncodeString(text, &scratch_);
    return scratch_.size();
}

bool qvl_xml_measure::VisitEnter(const TiXmlElement& element, const TiXmlAttribute* first)
{
    add_indent();
    bytes_ += open_bytes + element.ValueStr().size();
    int64_t attributes = 0;
    for (const TiXmlAttribute* attribute = first; attribute; attribute = attribute->Next()) {
        ++attributes;
        bytes_ += attribute_marks + encoded(attribute->NameTStr()) + encoded(attribute->ValueStr());
    }
    nodes_ += 1 + attributes;
    most_attributes_ = std::max(most_attributes_, attributes);
    if (!element.FirstChild()) {
        bytes_ += empty_end_bytes;
        add_line_break();
    } else {
        bytes_ += full_end_bytes;
        // Empty elements leave open_ alone, as the count over text gives self-closed tags no
        // depth: an element that holds just an empty one is 1 deep.
        deepest_ = std::max(deepest_, ++open_);
        simple_text_ = is_simple_text(element);
        if (!simple_text_)
            add_line_break();
    }
    ++depth_;
    return true;
}

bool qvl_xml_measure::VisitExit(const TiXmlElement& element)
{
    // Comes before the early return because VisitEnter raises depth_ for empty elements too, and
    // before the indent so that the closing tag lines up with its opening one.
    --depth_;
    if (!element.FirstChild())
        return true;
    --open_;
    if (simple_text_)
        simple_text_ = false;
    else
        add_indent();
    bytes_ += closing_marks + element.ValueStr().size();
    add_line_break();
    return true;
}

bool qvl_xml_measure::Visit(const TiXmlDeclaration& declaration)
{
    add_indent();
    TIXML_STRING printed;
    declaration.Print(nullptr, 0, &printed);
    bytes_ += printed.size();
    add_line_break();
    return true;
}

bool qvl_xml_measure::Visit(const TiXmlText& text)
{
    if (text.CDATA()) {
        const size_t cdata_marks = std::strlen("<![CDATA[") + std::strlen("]]>");
        add_indent();
        bytes_ += cdata_marks + text.ValueStr().size();
        add_line_break();
    } else if (simple_text_) {
        bytes_ += encoded(text.ValueStr());
    } else {
        add_indent();
        bytes_ += encoded(text.ValueStr());
        add_line_break();
    }
    return true;
}

bool qvl_xml_measure::Visit(const TiXmlComment& comment)
{
    add_indent();
    bytes_ += comment_marks + comment.ValueStr().size();
    add_line_break();
    return true;
}

bool qvl_xml_measure::Visit(const TiXmlUnknown& unknown)
{
    add_indent();
    bytes_ += unknown_marks + unknown.ValueStr().size();
    add_line_break();
    return true;
}
