#pragma once
// XML text from outside the program (files the user or another program
// wrote) read into a TinyXML document without trusting it: text that is no
// UTF-8 is read byte by byte, as TinyXML's UTF-8 reading runs past the end
// of text that ends inside a multi-byte sequence, and elements nested deeper
// than any file of the program nests them are refused before TinyXML
// recurses into them.
#include <wx/string.h>

#include <string>

class TiXmlDocument;

// Deeper nesting is refused.
constexpr int deepest_xml_nesting = 200;

// Parses the text into the document; false, with the reason (and for a
// parse error its line) in problem, when the text is refused or is no XML.
bool parse_xml_text(const std::string& text, TiXmlDocument& document, wxString& problem);

// Reads the whole file and parses it as parse_xml_text does; a file that
// cannot be read is a problem too.
bool load_xml_file(const wxString& file_name, TiXmlDocument& document, wxString& problem);
