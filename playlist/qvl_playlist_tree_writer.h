#pragma once
// Writes the playlist's elements as children of a TinyXML node.
#include "playlist/qvl_playlist_writer.h"

#include <vector>

class TiXmlElement;
class TiXmlNode;

class qvl_playlist_tree_writer : public qvl_playlist_writer {
public:
    explicit qvl_playlist_tree_writer(TiXmlNode& parent);

    void start(const char* name) override;
    void attribute(const char* name, const char* value) override;
    void end() override;

private:
    TiXmlNode& parent_;
    // The elements started and not ended.
    std::vector<TiXmlElement*> open_;
};
