#pragma once
// A track: one column of the mixer with eight layer slots, slot i holding the
// layer at stack position i (bottom first), and an active slot. The track
// owns the layers in its slots. Main thread only.
#include "widgets/qvl_widget.h"

#include <vector>

class qvl_clip;
class qvl_layer;

class qvl_track : public qvl_widget {
public:
    static constexpr int no_slot = -33;

    qvl_track();
    ~qvl_track() override;

    int get_type() const override { return qvl_kind_track; }

    static int slot_count() { return 8; }
    // The layer in slot i (from 0); empty outside the slots or for a free slot.
    qvl_ptr<qvl_layer> layer_at(int i) const;
    // The active slot, no_slot when there is none.
    int active_layer_index() const { return active_layer_; }
    // The layer of the active slot; empty when there is none.
    qvl_ptr<qvl_layer> active_layer() const;
    // A slot that holds a layer becomes the active one; a free slot leaves
    // the track without an active layer.
    void set_active_layer(int slot);

    // Puts a new layer showing the clip (which may be empty) into the slot and
    // makes it the active layer. Slot no_slot takes the first free slot (none
    // free: empty result, nothing changes); any other slot is clamped to
    // 0..7, and a layer that it holds is deleted first (delete_layer_at).
    qvl_ptr<qvl_layer> add_layer(const qvl_ptr<qvl_clip>& clip, int slot);
    // Frees the slot and hands its layer, if any, to the registry's deletion
    // queue; false for a slot outside 0..7.
    bool delete_layer_at(int slot);

private:
    int first_free_slot() const;

    std::vector<qvl_ptr<qvl_layer>> slots_;
    int active_layer_ = no_slot;
};
