// The track manager's side of patches: playing a patch onto the tracks and
// filling a new patch from them.
#include "mixer/qvl_trackmanager.h"

#include "core/qvl_log.h"
#include "core/qvl_step_cause.h"
#include "mixer/qvl_patch.h"
#include "mixer/qvl_patch_play.h"
#include "mixer/qvl_set.h"
#include "mixer/qvl_track.h"

#include <wx/intl.h>

#include <stdexcept>

// Without a patch, a target track or any tracks it returns before anything changes, so a play
// under way goes on.
void qvl_trackmanager::load_patch(const qvl_ptr<qvl_patch>& patch, const qvl_ptr<qvl_track>& track)
{
    if (!patch || !track || tracks_.empty())
        return;
    // The earlier play is dropped before the new one is built, so a constructor that throws leaves
    // nothing playing.
    playing_.reset();
    try {
        playing_ = std::make_unique<qvl_patch_play>(patch, index_of(track.get()), track_count());
        if (qvl_set* set = qvl_set::instance())
            set->patch_played(patch);
    } catch (const std::exception&) {
        QVL_ERROR(_("track cannot load patch"));
        return;
    }
    go_on_playing();
}

void qvl_trackmanager::go_on_playing()
{
    if (!playing_)
        return;
    const qvl_step_cause cause([patch = playing_->patch()] {
        return wxString::Format("playing the patch %d \"%s\"", patch->index() + 1, patch->title());
    });
    try {
        // False means there is more to make: playing_ stays set, and a later call goes on with the
        // same play.
        if (!playing_->make_clips())
            return;
        // Moved out first, so playing_ is already empty while finish works on the tracks, and the
        // play is destroyed whether finish returns or throws.
        const std::unique_ptr<qvl_patch_play> play = std::move(playing_);
        play->finish(tracks_);
    } catch (const std::exception&) {
        playing_.reset();
        QVL_ERROR(_("track cannot load patch"));
    }
}

void qvl_trackmanager::fill_patch(const qvl_ptr<qvl_patch>& patch, int n)
{
    if (!patch)
        throw std::runtime_error("Null pointer");
    if (tracks_.empty())
        return;
    for (int i = 0; i < n; ++i) {
        // i picks the source track and is also the place of its strip among the n.
        qvl_track& source = *tracks_[static_cast<size_t>(qvl_patch_play::track_of(active_track_, i, track_count()))];
        source.save_to_patch(patch);
        source.draw_preview_strip(n, i, patch);
    }
}
