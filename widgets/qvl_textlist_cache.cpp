/*
 * Keeps the display lists in a map for lookup and their keys in a recency list for eviction. Each
 * map entry holds an iterator to its key in that list, so entries must enter and leave both
 * together.
 */
#include "widgets/qvl_textlist_cache.h"

#include <algorithm>
#include <tuple>

bool qvl_textlist_cache::key::operator<(const key& other) const
{
    return std::tie(text, size, color.r, color.g, color.b, color.a) <
           std::tie(other.text, other.size, other.color.r, other.color.g, other.color.b, other.color.a);
}

qvl_textlist_cache::qvl_textlist_cache(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1))
{
}

qvl_textlist_cache::~qvl_textlist_cache()
{
    for (const auto& [ignored, cached] : entries_)
        glDeleteLists(cached.list, 1);
}

GLuint qvl_textlist_cache::find(const wxString& text, unsigned size, const qvl_color& color)
{
    const auto found = entries_.find(key{text, size, color});
    if (found == entries_.end())
        return 0;
    // Splicing moves the node without invalidating the iterator stored in the entry.
    recent_.splice(recent_.begin(), recent_, found->second.recent);
    return found->second.list;
}

void qvl_textlist_cache::insert(const wxString& text, unsigned size, const qvl_color& color, GLuint list)
{
    const key new_key{text, size, color};
    const auto present = entries_.find(new_key);
    if (present != entries_.end()) {
        glDeleteLists(present->second.list, 1);
        recent_.erase(present->second.recent);
        entries_.erase(present);
    }
    // An entry under the same key is already gone here, so replacing it in a full cache evicts no
    // other.
    if (entries_.size() >= capacity_)
        evict_oldest();
    recent_.push_front(new_key);
    entries_.emplace(new_key, entry{list, recent_.begin()});
}

void qvl_textlist_cache::evict_oldest()
{
    const auto oldest = entries_.find(recent_.back());
    glDeleteLists(oldest->second.list, 1);
    entries_.erase(oldest);
    recent_.pop_back();
}
