#pragma once
// The track manager: owns the mixer's tracks (left to right; index = track
// number - 1), knows the active one, holds the blend and wipe mode tables
// read once from the resources folder, keeps the crossfade pair, offers the
// layer operations of the rest of the system and names the controls inside
// tracks for receiver addresses. One instance, a top-level widget;
// instance() is none until the object graph builds it. Main thread only.
//
// Operations on the active track throw "Null pointer" when there is none.
#include "widgets/qvl_widget.h"

#include <deque>
#include <map>
#include <memory>
#include <vector>

class TiXmlElement;
class qvl_clip;
class qvl_layer;
class qvl_patch;
class qvl_patch_play;
class qvl_track;

class qvl_trackmanager : public qvl_widget {
public:
    static constexpr int active_track_marker = -33;

    // Reads the mode files, then builds /windows/misc/ track_count tracks
    // (default 2), each named "/qvl/track/" + its number in the widget
    // registry; the first one is active. With crossfadeonstart (default on)
    // the first two tracks form the crossfade pair, the first at 1, the
    // second at 0.
    qvl_trackmanager();
    ~qvl_trackmanager() override;

    static qvl_trackmanager* instance() { return instance_; }
    static int default_track_count() { return 2; }

    int get_type() const override { return qvl_kind_trackmanager; }
    void draw() override;
    // x >= 1 is a track number, x < 1 a fraction of the row; the track it
    // names becomes active and the value becomes (index + 0.5) / count.
    void set_value(float x) override;

    // ---- Tracks and activity ----

    const std::vector<qvl_ptr<qvl_track>>& tracks() const { return tracks_; }
    int track_count() const { return static_cast<int>(tracks_.size()); }
    int active_track_index() const { return active_track_; }
    // Empty when the active index lies outside the tracks.
    qvl_ptr<qvl_track> active_track() const;
    bool is_active(const qvl_track* track) const;
    // Its index; 0 for a track that is not one of these.
    int index_of(const qvl_track* track) const;
    // The active index becomes the track's index (unchanged for a track that
    // is not one of these).
    void activate(const qvl_ptr<qvl_track>& track);
    // Clamped to the last index (a negative one too).
    void set_active_track_index(int index);
    // The track that stands highest (the first of equals) becomes active: a
    // set whose environment put a later track up plays its next patch there.
    void activate_shown_track();
    // The track's shader is rebuilt and the OSC manager sends the active
    // track's layers; nothing while the program shuts down.
    void mark_track_changed(const qvl_ptr<qvl_track>& track);

    // ---- Mode tables ----

    const std::vector<wxString>& blend_formulas() const { return blend_formulas_; }
    const std::vector<wxString>& blend_names() const { return blend_names_; }
    const std::vector<wxString>& wipe_names() const { return wipe_names_; }
    const wxString& wipe_code() const { return wipe_code_; }

    // ---- Layers of the active track ----

    qvl_ptr<qvl_layer> active_track_layer_at(int slot) const;
    int active_track_layer_count() const;
    // The free slots of the track (its index, or -33 for the active one); 0
    // when the index names no track.
    int free_layer_slots(int track) const;
    int active_track_layer_index() const;
    void set_active_track_layer(int slot);
    void swap_active_track_layers(int a, int b);
    bool delete_active_track_layer_at(int slot);
    void clear_active_track();
    bool detach_from_active_track(const qvl_ptr<qvl_layer>& layer);
    void save_active_track_layers(TiXmlElement& element) const;
    void load_active_track_xml(const TiXmlElement* element);

    // ---- Layers anywhere ----

    // Puts the clip (which may be empty) on a new layer in the slot of the
    // track and makes that track active; track -33 is the active track, slot
    // -33 the first free slot (qvl_track::add_layer). Empty when the index
    // names no track or no slot is free.
    qvl_ptr<qvl_layer> add_layer(const qvl_ptr<qvl_clip>& clip, int track, int slot);
    bool detach_layer(const qvl_ptr<qvl_track>& track, const qvl_ptr<qvl_layer>& layer);
    // Looks on the active track first, then on every track in order.
    bool delete_layer(const qvl_ptr<qvl_layer>& layer);

    // ---- Crossfade ----

    void set_crossfade_member(const qvl_ptr<qvl_track>& track, bool join);
    // With a full pair, the partner of the track gets 1 - v.
    void apply_crossfade_partner(const qvl_track* track, float v);
    const std::deque<qvl_ptr<qvl_track>>& crossfade_pair() const { return crossfade_pair_; }

    // ---- OSC ----

    // prefix + "trackmanager": active index / count; then every track's
    // values under prefix + "track/" + number + "/".
    void collect_values(const wxString& prefix, std::map<wxString, float>& values) const;
    // The receiver address of a widget whose parent is the layer in slot l of
    // track t (both from 1): "/qvl/track/t/layer/l/" + its label; of one whose
    // parent is the clip of such a layer, the same with "clip/" and then
    // "effect/e/param/p" for a parameter of the clip's effects or the label;
    // of a slider of a colour parameter, ".../clip/effect/e/color/m/" + its
    // component. Empty when the parent is in no track.
    wxString address_of_widget(const qvl_ptr<qvl_widget>& parent,
                               const qvl_ptr<qvl_widget>& widget) const;

    // ---- Patches ----

    // Plays the patch onto the track (qvl_patch_play): its n-th Track
    // element goes to the track n to the left (wrapping around); unless the
    // patch keeps its clips running, each receiving track takes its fade-in
    // mode and fades in over its fade-in time. Then the patch becomes the
    // set's current patch. A big patch is made over the next frame steps
    // (each draw goes on with it); a newer play replaces one not done.
    // Failures are reported as "track cannot load patch".
    void load_patch(const qvl_ptr<qvl_patch>& patch, const qvl_ptr<qvl_track>& track);
    // Fills an empty patch from n tracks: the active track first, then the
    // ones to its left; each adds its Track element and its preview strip.
    void fill_patch(const qvl_ptr<qvl_patch>& patch, int n);

private:
    qvl_track& checked_active_track() const;
    void go_on_playing();
    static constexpr int no_track = -1;
    // The index of a track that exists (-33: the active one), else no_track.
    int resolve_track_index(int track) const;
    void read_layer_modes();
    void read_wipe_modes();
    void couple_first_tracks();

    static inline qvl_trackmanager* instance_ = nullptr;

    std::vector<qvl_ptr<qvl_track>> tracks_;
    std::vector<wxString> blend_formulas_;
    std::vector<wxString> blend_names_;
    std::vector<wxString> wipe_names_;
    wxString wipe_code_;
    int active_track_ = 0;
    std::deque<qvl_ptr<qvl_track>> crossfade_pair_;
    int configured_count_ = 0;
    // The patch being played over frame steps, if any.
    std::unique_ptr<qvl_patch_play> playing_;
};
