/*
 * Prints elements as indented XML text, or only measures them: put counts the bytes and keeps them
 * when asked to. open_ holds the elements not yet ended. A start tag stays unclosed until its
 * first child or its end, so attributes must come straight after start.
 */
#include "playlist/qvl_playlist_text_writer.h"

#include <tinyxml.h>

#include <cstring>

namespace {

const char* const indent_step = "    ";

} // namespace

void qvl_playlist_text_writer::put(const char* bytes, size_t length)
{
    size_ += length;
    if (kept_ == keep_text)
        text_.append(bytes, length);
}

void qvl_playlist_text_writer::indent()
{
    for (size_t level = 0; level < open_.size(); ++level)
        put(indent_step, std::strlen(indent_step));
}

void qvl_playlist_text_writer::give_child()
{
    if (open_.empty() || open_.back().has_children)
        return;
    open_.back().has_children = true;
    put(">\n", 2);
}

void qvl_playlist_text_writer::start(const char* name)
{
    give_child();
    indent();
    put('<');
    put(name, std::strlen(name));
    // The name is kept as a pointer and read again by end, so it must outlive the element.
    open_.push_back({name, false});
    ++nodes_;
}

// As TinyXML prints an attribute: its value in double quotes, or in single
// ones when the value holds a double quote.
void qvl_playlist_text_writer::attribute(const char* name, const char* value)
{
    const char quote = std::strchr(value, '"') ? '\'' : '"';
    encoded_.clear();
    TiXmlBase::EncodeString(value, &encoded_);
    put(' ');
    put(name, std::strlen(name));
    put('=');
    put(quote);
    put(encoded_);
    put(quote);
    ++nodes_;
}

void qvl_playlist_text_writer::end()
{
    const open_element element = open_.back();
    // Popped before indent runs, so the closing tag stands as deep as its start tag.
    open_.pop_back();
    if (!element.has_children) {
        put(" />\n", 4);
        return;
    }
    indent();
    put("</", 2);
    put(element.name, std::strlen(element.name));
    put(">\n", 2);
}
