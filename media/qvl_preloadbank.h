#pragma once
// The preload bank of the editor's preload tab: a grid of places, numbered
// from 1, each holding one preload clip. Its places' own panels and its file
// format are still to come: until then it has no file of its own, so a
// packed show neither writes nor reads a preload bank.
#include "widgets/qvl_widget.h"

#include <vector>

class qvl_clip;
class qvl_preloadclip;

class qvl_preloadbank : public qvl_widget {
public:
    ~qvl_preloadbank() override;

    int get_type() const override { return qvl_kind_preloadbank; }

    // Replaces the places by rows x columns new ones.
    void create_places(int rows, int columns);
    int place_count() const { return static_cast<int>(clips_.size()); }
    // The preload clip of place index (from 0); empty outside the places.
    qvl_ptr<qvl_clip> preload_clip(int index) const;
    // Whether some place shows its enlarged preview (none does yet).
    bool shows_enlarged_place() const { return false; }
    // Gives the places back.
    void shutdown();

private:
    std::vector<qvl_ptr<qvl_preloadclip>> clips_;
};
