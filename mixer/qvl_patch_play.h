#pragma once
// A patch played onto the tracks, made over frame steps so that no step
// holds the main thread for a big patch: its clips (each opens its medium)
// are made first, one after another while the step's share of processor
// time (step_budget_ns) lasts, the first of a step always; the tracks then
// take their layers together in one step, and only then does each
// receiving track take the patch's wipe mode and start its fade. The
// audience sees the patch played before until the new one is ready, then
// the new one whole, as a cut or a fade: never a patch half built. A patch
// that fits the budget plays at once, in the step that asked for it.
//
// The n-th Track element of the patch goes to the track n to the left of
// the first (wrapping around); of the elements that land on one track only
// the last counts, as it replaces what those before would have put there
// (a patch of 16 tracks on 2 tracks makes the clips and layers of 2). The
// clips made that no layer took (of layers kept running, or of a play that
// a newer one replaced) are given back.
//
// Main thread only.
#include "widgets/qvl_ptr.h"

#include <tinyxml.h>
#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class qvl_clip;
class qvl_patch;
class qvl_track;

class qvl_patch_play {
public:
    // The processor time a step spends making a patch's clips, past the
    // first clip: a clip of a picture at the size bound takes a few
    // milliseconds to make, so a step makes a track of eight or more.
    static constexpr int64_t step_budget_ns = 50'000'000;

    // A play of the patch as it stands now, its first Track element for the
    // track first of count tracks.
    qvl_patch_play(const qvl_ptr<qvl_patch>& patch, int first, int count);
    ~qvl_patch_play();
    qvl_patch_play(const qvl_patch_play&) = delete;
    qvl_patch_play& operator=(const qvl_patch_play&) = delete;

    // The track of count tracks that a patch's n-th Track element goes
    // to: n places to the left of the first, wrapping around.
    static int track_of(int first, int n, int count);

    const qvl_ptr<qvl_patch>& patch() const { return patch_; }
    // Makes the next clips while the step's budget lasts; whether all are
    // made.
    bool make_clips();
    // Puts the layers onto the tracks and starts their fades; the patch
    // becomes the set's current one.
    void finish(const std::vector<qvl_ptr<qvl_track>>& tracks);

private:
    // The Track element that a track takes.
    struct track_part {
        int track;
        TiXmlElement element;
    };

    qvl_ptr<qvl_patch> patch_;
    wxString mode_;
    int fade_ = 0;
    bool keep_running_ = false;
    int64_t load_offset_ = 0;
    std::vector<track_part> parts_;
    // The Clip elements of the parts, each id of a part once, in order.
    std::vector<const TiXmlElement*> clips_;
    size_t next_clip_ = 0;
    std::vector<qvl_ptr<qvl_clip>> made_;
};
