#include "playlist/qvl_playlist_text_writer.h"

#include <tinyxml.h>

#include <cstring>

namespace {

const char* const indent_step = "    ";

} // namespace

void qvl_playlist_text_writer::indent()
{
    for (size_t level = 0; level < open_.size(); ++level)
        text_ += indent_step;
}

void qvl_playlist_text_writer::give_child()
{
    if (open_.empty() || open_.back().has_children)
        return;
    open_.back().has_children = true;
    text_ += ">\n";
}

void qvl_playlist_text_writer::start(const char* name)
{
    give_child();
    indent();
    text_ += '<';
    text_ += name;
    open_.push_back({name, false});
}

// As TinyXML prints an attribute: its value in double quotes, or in single
// ones when the value holds a double quote.
void qvl_playlist_text_writer::attribute(const char* name, const char* value)
{
    const char quote = std::strchr(value, '"') ? '\'' : '"';
    encoded_.clear();
    TiXmlBase::EncodeString(value, &encoded_);
    text_ += ' ';
    text_ += name;
    text_ += '=';
    text_ += quote;
    text_ += encoded_;
    text_ += quote;
}

void qvl_playlist_text_writer::end()
{
    const open_element element = open_.back();
    open_.pop_back();
    if (!element.has_children) {
        text_ += " />\n";
        return;
    }
    indent();
    text_ += "</";
    text_ += element.name;
    text_ += ">\n";
}
