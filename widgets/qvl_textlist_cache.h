#pragma once
// The display lists of rendered texts, keyed by text, pixel size and colour,
// holding at most a fixed number of entries: when a new entry would exceed
// it, the entry drawn longest ago goes and its display list is deleted.
// Main thread only, with the OpenGL context current.
#include "core/qvl_color.h"

#include <GL/glew.h>
#include <wx/string.h>

#include <cstddef>
#include <list>
#include <map>

class qvl_textlist_cache {
public:
    explicit qvl_textlist_cache(std::size_t capacity); // at least 1
    ~qvl_textlist_cache(); // deletes every display list
    qvl_textlist_cache(const qvl_textlist_cache&) = delete;
    qvl_textlist_cache& operator=(const qvl_textlist_cache&) = delete;

    // The display list of the text, 0 when it is not cached; a hit makes the
    // entry the most recently drawn.
    GLuint find(const wxString& text, unsigned size, const qvl_color& color);
    // Takes over the display list; one cached before under the same key is deleted.
    void insert(const wxString& text, unsigned size, const qvl_color& color, GLuint list);

    std::size_t size() const { return entries_.size(); }
    std::size_t capacity() const { return capacity_; }

private:
    struct key {
        wxString text;
        unsigned size;
        qvl_color color;
        bool operator<(const key& other) const;
    };
    struct entry {
        GLuint list;
        std::list<key>::iterator recent;
    };

    void evict_oldest();

    std::size_t capacity_;
    std::list<key> recent_; // most recently drawn first
    std::map<key, entry> entries_;
};
