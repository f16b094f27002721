#pragma once
// The track manager: owns the mixer's tracks (left to right; index = track
// number - 1), knows the active one, offers the layer operations of the rest
// of the system and names the controls inside tracks for receiver addresses.
// One instance, a top-level widget; instance() is none until the object
// graph builds it. Main thread only.
#include "widgets/qvl_widget.h"

#include <vector>

class qvl_clip;
class qvl_layer;
class qvl_track;

class qvl_trackmanager : public qvl_widget {
public:
    // Builds /windows/misc/ track_count tracks (default 2), each named
    // "/qvl/track/" + its number in the widget registry; the first one is
    // active.
    qvl_trackmanager();
    ~qvl_trackmanager() override;

    static qvl_trackmanager* instance() { return instance_; }

    int get_type() const override { return qvl_kind_trackmanager; }

    const std::vector<qvl_ptr<qvl_track>>& tracks() const { return tracks_; }
    int track_count() const { return static_cast<int>(tracks_.size()); }
    int active_track_index() const { return active_track_; }
    // Empty when the active index lies outside the tracks.
    qvl_ptr<qvl_track> active_track() const;
    // The active index becomes the track's index (unchanged for a track that
    // is not one of these).
    void activate(const qvl_ptr<qvl_track>& track);

    // Puts the clip (which may be empty) on a new layer in the slot of the
    // track and makes that track active; track -33 is the active track, slot
    // -33 the first free slot (qvl_track::add_layer). Empty when the index
    // names no track or no slot is free.
    qvl_ptr<qvl_layer> add_layer(const qvl_ptr<qvl_clip>& clip, int track, int slot);

    // The receiver address of a widget whose parent is the layer in slot l of
    // track t (both from 1): "/qvl/track/t/layer/l/" + its label; of one whose
    // parent is the clip of such a layer, the same with "clip/" before the
    // label. Empty when the parent is in no track.
    wxString address_of_widget(const qvl_ptr<qvl_widget>& parent,
                               const qvl_ptr<qvl_widget>& widget) const;

private:
    static inline qvl_trackmanager* instance_ = nullptr;

    std::vector<qvl_ptr<qvl_track>> tracks_;
    int active_track_ = 0;
};
