#pragma once
// Writes the playlist's elements as the text TinyXML's printer makes of the
// same tree (four spaces a level, "<a x=\"1\" />" for an element without
// children), without making the tree: a playlist of 10,000 cells holds
// 320,000 attributes, and making their nodes costs twice their printing. It
// counts what it writes, and may count only, keeping no text, to tell how
// large a file would be.
#include "playlist/qvl_playlist_writer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class qvl_playlist_text_writer : public qvl_playlist_writer {
public:
    enum mode { keep_text, count_only };

    explicit qvl_playlist_text_writer(mode kept = keep_text) : kept_(kept) {}

    void start(const char* name) override;
    void attribute(const char* name, const char* value) override;
    void end() override;

    // Empty while counting only.
    const std::string& text() const { return text_; }
    // The bytes of the text, and its elements and attributes.
    size_t size() const { return size_; }
    int64_t nodes() const { return nodes_; }

private:
    struct open_element {
        const char* name;
        bool has_children;
    };

    void put(const char* bytes, size_t length);
    void put(const std::string& bytes) { put(bytes.data(), bytes.size()); }
    void put(char byte) { put(&byte, 1); }
    void indent();
    // Closes the start tag of the innermost element for its first child.
    void give_child();

    mode kept_;
    std::string text_;
    size_t size_ = 0;
    int64_t nodes_ = 0;
    std::vector<open_element> open_;
    std::string encoded_;
};
