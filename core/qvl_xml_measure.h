#pragma once
// What TinyXML's printer (TiXmlPrinter, as the program's writers use it:
// its indent and line breaks) would write of a document, counted without
// writing it: the bytes of the text, the elements and attributes together,
// the most attributes of one element and the deepest nesting of elements
// that hold others, each as the reader counts them in the text it reads
// (core/qvl_xml_text.h). A writer that must only know whether its reader
// would take the document (a check before a document grows) counts it so
// in a fraction of the time the text takes to print.
#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <string>

class qvl_xml_measure : public TiXmlVisitor {
public:
    bool VisitEnter(const TiXmlElement& element, const TiXmlAttribute* first) override;
    bool VisitExit(const TiXmlElement& element) override;
    bool Visit(const TiXmlDeclaration& declaration) override;
    bool Visit(const TiXmlText& text) override;
    bool Visit(const TiXmlComment& comment) override;
    bool Visit(const TiXmlUnknown& unknown) override;

    size_t bytes() const { return bytes_; }
    int64_t nodes() const { return nodes_; }
    int64_t most_attributes() const { return most_attributes_; }
    int deepest() const { return deepest_; }

private:
    // The printer's indent of a line at the depth, and its line break.
    void add_indent();
    void add_line_break();
    // The text's bytes as the printer writes it, with its references.
    size_t encoded(const std::string& text);

    size_t bytes_ = 0;
    int64_t nodes_ = 0;
    int64_t most_attributes_ = 0;
    int deepest_ = 0;
    // The printer's depth (every element), and the nesting of elements
    // that hold others.
    int depth_ = 0;
    int open_ = 0;
    // An element's one text, printed on the element's line.
    bool simple_text_ = false;
    std::string scratch_;
};
