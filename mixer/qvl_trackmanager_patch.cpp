// The track manager's side of patches: playing a patch onto the tracks and
// filling a new patch from them.
#include "mixer/qvl_trackmanager.h"

#include "core/qvl_animvalue.h"
#include "core/qvl_globals.h"
#include "core/qvl_log.h"
#include "mixer/qvl_patch.h"
#include "mixer/qvl_set.h"
#include "mixer/qvl_track.h"
#include "widgets/qvl_widgetregistry.h"

#include <tinyxml.h>
#include <wx/intl.h>

#include <stdexcept>

namespace {

const int shortest_track_fade = 10;
const int linear_curve = 3;

// The index n places to the left of t among count tracks, wrapping around.
int wrapped_index(int t, int n, int count)
{
    return ((t - n) % count + count) % count;
}

} // namespace

void qvl_trackmanager::load_patch(const qvl_ptr<qvl_patch>& patch, const qvl_ptr<qvl_track>& track)
{
    if (!patch || !track || tracks_.empty())
        return;
    try {
        const TiXmlElement snapshot = patch->element();
        if (snapshot.ValueStr() != qvl_patch::element_name)
            return;
        const wxString mode = patch->fade_in_mode();
        const int fade = patch->fade_in_time();
        const bool keep_running = patch->keep_running() > 0.5f;
        qvl_widgetregistry* registry = qvl_widgetregistry::instance();
        const int64_t load_offset = registry ? registry->new_load_offset() : global_clock.load();
        const int t = index_of(track.get());
        int n = 0;
        for (const TiXmlElement* element = snapshot.FirstChildElement("Track"); element;
             element = element->NextSiblingElement("Track"), ++n) {
            qvl_track& receiver = *tracks_[static_cast<size_t>(wrapped_index(t, n, track_count()))];
            receiver.load_patch_track(patch, *element, load_offset);
            if (keep_running)
                continue;
            receiver.set_wipe_mode_by_name(mode);
            if (fade > shortest_track_fade) {
                receiver.set_value(0);
                receiver.get_animation().start(linear_curve, static_cast<double>(global_clock), 0, 0, fade, 1);
            }
        }
        if (qvl_set* set = qvl_set::instance())
            set->patch_played(patch);
    } catch (const std::exception&) {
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
        qvl_track& source = *tracks_[static_cast<size_t>(wrapped_index(active_track_, i, track_count()))];
        source.save_to_patch(patch);
        source.draw_preview_strip(n, i, patch);
    }
}
