/*
 * Builds a TinyXML tree as the playlist is written: a started element is linked into the innermost
 * open one, or into the given node when none is open.
 */
#include "playlist/qvl_playlist_tree_writer.h"

#include <tinyxml.h>

qvl_playlist_tree_writer::qvl_playlist_tree_writer(TiXmlNode& parent) : parent_(parent) {}

void qvl_playlist_tree_writer::start(const char* name)
{
    auto* element = new TiXmlElement(name);
    (open_.empty() ? parent_ : *open_.back()).LinkEndChild(element);
    open_.push_back(element);
}

void qvl_playlist_tree_writer::attribute(const char* name, const char* value)
{
    open_.back()->SetAttribute(name, value);
}

void qvl_playlist_tree_writer::end()
{
    open_.pop_back();
}
