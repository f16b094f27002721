#pragma once
// A layer: one slot of a track, showing at most one clip. Its controls are
// its children, found by label (find_child). The layer does not own its
// clip: the editor's clip pool does.
#include "widgets/qvl_widget.h"

class qvl_clip;

class qvl_layer : public virtual qvl_widget {
public:
    int get_type() const override { return qvl_kind_layer; }

    // The clip on the layer; empty when it has none.
    const qvl_ptr<qvl_clip>& get_clip() const { return clip_; }
    // Replaces the clip; an empty pointer leaves the layer without one.
    void set_clip(const qvl_ptr<qvl_clip>& clip);

private:
    qvl_ptr<qvl_clip> clip_;
};
