#include "mixer/qvl_trackmanager.h"

#include "app/qvl_settings.h"
#include "media/qvl_clip.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_track.h"

#include <algorithm>

namespace {

const int active_track_marker = -33;

int configured_track_count()
{
    qvl_use<qvl_settings> settings;
    return settings->get_int("/windows/misc/", "track_count", 2);
}

} // namespace

qvl_trackmanager::qvl_trackmanager()
{
    const int count = configured_track_count();
    instance_ = this;
    for (int i = 0; i < count; ++i) {
        qvl_ptr<qvl_track> track(new qvl_track);
        track->set_name(wxString::Format("/qvl/track/%d", i + 1));
        tracks_.push_back(track);
    }
    active_track_ = 0;
}

qvl_trackmanager::~qvl_trackmanager()
{
    for (const qvl_ptr<qvl_track>& track : tracks_)
        delete track.get();
    if (instance_ == this)
        instance_ = nullptr;
}

qvl_ptr<qvl_track> qvl_trackmanager::active_track() const
{
    if (active_track_ < 0 || active_track_ >= track_count())
        return qvl_ptr<qvl_track>();
    return tracks_[static_cast<size_t>(active_track_)];
}

void qvl_trackmanager::activate(const qvl_ptr<qvl_track>& track)
{
    const auto found = std::find(tracks_.begin(), tracks_.end(), track);
    if (found != tracks_.end())
        active_track_ = static_cast<int>(found - tracks_.begin());
}

qvl_ptr<qvl_layer> qvl_trackmanager::add_layer(const qvl_ptr<qvl_clip>& clip, int track, int slot)
{
    const int index = track == active_track_marker ? active_track_ : track;
    if (index < 0 || index >= track_count() || !tracks_[static_cast<size_t>(index)])
        return qvl_ptr<qvl_layer>();
    active_track_ = index;
    return tracks_[static_cast<size_t>(index)]->add_layer(clip, slot);
}

// Clips carry no effect controls yet, so every control of a clip is named by
// its label.
wxString qvl_trackmanager::address_of_widget(const qvl_ptr<qvl_widget>& parent,
                                             const qvl_ptr<qvl_widget>& widget) const
{
    if (!parent || !widget)
        return wxString();
    for (int t = 0; t < track_count(); ++t) {
        const qvl_ptr<qvl_track>& track = tracks_[static_cast<size_t>(t)];
        for (int l = 0; track && l < qvl_track::slot_count(); ++l) {
            const qvl_ptr<qvl_layer> layer = track->layer_at(l);
            if (!layer)
                continue;
            const wxString base = wxString::Format("/qvl/track/%d/layer/%d/", t + 1, l + 1);
            if (layer == parent)
                return base + widget->get_label();
            if (layer->get_clip() == parent)
                return base + "clip/" + widget->get_label();
        }
    }
    return wxString();
}
