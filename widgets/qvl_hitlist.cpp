/*
 * Collects the recorded rectangles that hold a point and returns their widget ids sorted by depth;
 * the free functions at the end all work on the one process-wide list.
 */
#include "widgets/qvl_hitlist.h"

#include <GL/glew.h>

#include <algorithm>
#include <utility>

namespace {

// Read by every widget's per-frame update: a plain global, without the
// guard of a function's static.
qvl_hitlist the_hit_list;

bool between(float value, float a, float b)
{
    return value >= std::min(a, b) && value <= std::max(a, b);
}

} // namespace

std::deque<int> qvl_hitlist::hit_test(float x, float y) const
{
    std::vector<std::pair<double, int>> hits;
    for (const qvl_hitentry& entry : entries_) {
        if (between(x, entry.rect.x1, entry.rect.x2) && between(y, entry.rect.y1, entry.rect.y2))
            hits.emplace_back(entry.depth, entry.id);
    }
    // Smaller depths come first, and a stable sort keeps equal depths in the order they were
    // recorded: ids 7, 8, 9 at depths 0.5, 0.2, 0.5 come out as 8, 7, 9.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::deque<int> ids;
    for (const auto& hit : hits)
        ids.push_back(hit.second);
    return ids;
}

void qvl_hitlist::forget(int32_t id)
{
    // An id may have several entries and loses them all; the others keep their order, and an
    // unknown id changes nothing.
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [id](const qvl_hitentry& entry) { return entry.id == id; }),
                   entries_.end());
}

void qvl_hitlist::save_matrices()
{
    glGetIntegerv(GL_VIEWPORT, viewport_);
    glGetDoublev(GL_PROJECTION_MATRIX, projection_);
}

qvl_hitlist& hit_list()
{
    return the_hit_list;
}

std::deque<int> hit_test(float x, float y)
{
    return hit_list().hit_test(x, y);
}

void clear_hit_list()
{
    hit_list().clear();
}

void save_frame_matrices()
{
    hit_list().save_matrices();
}
