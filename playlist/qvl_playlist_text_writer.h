#pragma once
// Writes the playlist's elements as the text TinyXML's printer makes of the
// same tree (four spaces a level, "<a x=\"1\" />" for an element without
// children), without making the tree: a playlist of 10,000 cells holds
// 320,000 attributes, and making their nodes costs twice their printing.
#include "playlist/qvl_playlist_writer.h"

#include <string>
#include <vector>

class qvl_playlist_text_writer : public qvl_playlist_writer {
public:
    void start(const char* name) override;
    void attribute(const char* name, const char* value) override;
    void end() override;

    const std::string& text() const { return text_; }

private:
    struct open_element {
        const char* name;
        bool has_children;
    };

    void indent();
    // Closes the start tag of the innermost element for its first child.
    void give_child();

    std::string text_;
    std::vector<open_element> open_;
    std::string encoded_;
};
