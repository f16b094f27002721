#pragma once
// The screen rectangles that widgets record while the registry draws them,
// tested against the pointer by the mouse dispatch until the next frame
// records new ones. Rectangles are in window pixels with y counted from the
// bottom; the depth is the window depth of the first corner.
#include "core/qvl_floatrect.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

struct qvl_hitentry {
    qvl_floatrect rect;
    double depth = 0;
    int32_t id = 0;
};

class qvl_hitlist {
public:
    void clear() { entries_.clear(); }
    bool empty() const { return entries_.empty(); }
    size_t size() const { return entries_.size(); }
    void reserve(size_t count) { entries_.reserve(count); }
    void add(const qvl_hitentry& entry) { entries_.push_back(entry); }
    // Takes the rectangles of a widget that is gone; the others stay hit
    // until the next frame records them anew.
    void forget(int32_t id);

    // Whether default drawing records rectangles in this frame.
    bool recording() const { return recording_; }
    void set_recording(bool recording) { recording_ = recording; }

    // The ids whose rectangle holds the point (bounds included, either corner
    // order), nearest first.
    std::deque<int> hit_test(float x, float y) const;

    // The viewport and projection in force when the registry began drawing.
    void save_matrices();
    const int* viewport() const { return viewport_; }
    const double* projection() const { return projection_; }

private:
    std::vector<qvl_hitentry> entries_;
    bool recording_ = false;
    int viewport_[4] = {0, 0, 1, 1};
    double projection_[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// The process-wide hit list.
qvl_hitlist& hit_list();

std::deque<int> hit_test(float x, float y);
void clear_hit_list();
void save_frame_matrices();
