#pragma once
// XML text from outside the program (files the user or another program
// wrote) read into a TinyXML document without trusting it: files larger
// than any document of the program are refused unread, binary data is
// refused before the parser sees it, text that is no UTF-8 is read byte by
// byte, as TinyXML's UTF-8 reading runs past the end of text that ends inside
// a multi-byte sequence, and elements nested deeper than any file of the
// program nests them are refused before TinyXML recurses into them. The
// reasons are in the user's words, to follow "<what> <file>: ".
#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class TiXmlDocument;
class qvl_show_file;

// Deeper nesting is refused.
constexpr int deepest_xml_nesting = 200;
// More elements and attributes together are refused before the parser
// reads them: the parser makes a node of each, at about a microsecond each
// in memory it has not touched before, and the documents of the program are
// then checked, copied and loaded on the main thread, so that a document of
// more would hold the frames for over a second.
constexpr int64_t most_xml_nodes = 250000;
// More attributes in one element are refused before the parser reads them:
// it compares each attribute's name with those before it in the element, so
// that an element of 20,000 attributes takes it over a second. The program's
// elements have at most a few dozen.
constexpr int most_xml_attributes = 256;
// A document file read on the main thread holds at most this many bytes, as
// many as the documents of a packed show together: parsing it takes about
// two seconds on a loaded machine, and a larger file is refused unread.
constexpr size_t largest_xml_file = size_t(32) << 20;

// Why the parser would refuse the text before parsing it, as a file of the
// program's (larger than largest_xml_file, binary data, nested, too many
// elements and attributes, too many attributes in an element); empty when
// it would not. A writer checks its text so, so that it never writes a file
// its own reader refuses.
wxString xml_text_fault(const std::string& text);

// Why the parser would refuse the document as TinyXML's printer writes it,
// as xml_text_fault says it of the text, counted without printing it
// (qvl_xml_measure); empty when it would not. A check before a document
// grows asks so.
wxString xml_document_fault(const TiXmlDocument& document);

// Parses the text into the document; false, with the reason (and for a
// parse error its line) in problem, when the text is refused or is no XML.
// A kind of document whose own bounds allow more elements and attributes
// than most_xml_nodes, and whose load is bounded by them, passes its own.
bool parse_xml_text(const std::string& text, TiXmlDocument& document, wxString& problem,
                    int64_t most_nodes = most_xml_nodes);

// Why read_xml_file refuses a file of that many bytes (it is larger than
// largest_xml_file); empty when it takes it. A writer checks the text it
// made with it before it writes.
wxString xml_size_fault(size_t bytes);

// Reads the whole file, refused above largest_xml_file; false with the
// reason when it cannot be read or is too large.
bool read_xml_file(const wxString& file_name, std::string& text, wxString& problem);
// The same for a file opened already (on another thread, say).
bool read_xml_file(const qvl_show_file& file, std::string& text, wxString& problem);

// Reads the file as read_xml_file does and parses it as parse_xml_text does.
bool load_xml_file(const wxString& file_name, TiXmlDocument& document, wxString& problem,
                   int64_t most_nodes = most_xml_nodes);

// A check of the file at a path by a reader that reads and checks it into a
// document (a document's check of its files, qvl_filesaveable::checker):
// the verdict of the reader, on a document of the check's own, which it then
// drops. Any thread, as the reader.
std::function<bool(const wxString& path, wxString& problem)>
document_check(bool (*read)(const wxString& path, TiXmlDocument& document, wxString& problem));
