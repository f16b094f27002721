/*
 * Answers what clips ask of their host by passing each call on to the editor, the track manager,
 * the given layer or the sound output. The host keeps no state of its own: it looks up the editor
 * and the track manager anew in each call that needs them. While they are none, those calls do
 * nothing or return false.
 */
#include "mixer/qvl_mixer_clip_host.h"

#include "core/qvl_singleton.h"
#include "media/qvl_clip.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "video/qvl_audiomanager.h"

#include <algorithm>

void qvl_mixer_clip_host::register_host()
{
    if (!registered())
        set_registered(std::make_unique<qvl_mixer_clip_host>());
}

void qvl_mixer_clip_host::release_clip(const qvl_ptr<qvl_clip>& clip)
{
    if (qvl_editor* editor = qvl_editor::instance())
        editor->release_clip(clip);
}

void qvl_mixer_clip_host::touch_clip(const qvl_ptr<qvl_clip>& clip)
{
    if (qvl_editor* editor = qvl_editor::instance())
        editor->touch_clip(clip);
}

void qvl_mixer_clip_host::create_clip_for_media(qvl_cached_media* medium)
{
    if (qvl_editor* editor = qvl_editor::instance())
        editor->create_clip_for_media(medium);
}

// False means that there is no editor, and x and y stay as the caller left them.
bool qvl_mixer_clip_host::clip_position(const qvl_ptr<qvl_layer>& layer, double& x, double& y)
{
    qvl_editor* editor = qvl_editor::instance();
    if (!editor)
        return false;
    // A null layer still reaches the editor, paired with a null track.
    const qvl_ptr<qvl_track> track = layer ? layer->get_track() : qvl_ptr<qvl_track>();
    editor->clip_position(layer, track, x, y);
    return true;
}

void qvl_mixer_clip_host::put_on_active_track(const qvl_ptr<qvl_clip>& clip, bool fade_in)
{
    qvl_trackmanager* manager = qvl_trackmanager::instance();
    if (!manager)
        return;
    const qvl_ptr<qvl_layer> layer = manager->add_layer(clip, qvl_trackmanager::active_track_marker, qvl_track::no_slot);
    // add_layer may give no layer, and then nothing fades in.
    if (layer && fade_in)
        layer->fade_in(qvl_layer::no_position);
}

// A missing manager, track or active layer each passes a null pointer down the chain, which ends
// in false.
bool qvl_mixer_clip_host::on_active_layer(const qvl_clip& clip)
{
    const qvl_trackmanager* manager = qvl_trackmanager::instance();
    const qvl_ptr<qvl_track> track = manager ? manager->active_track() : qvl_ptr<qvl_track>();
    const qvl_ptr<qvl_layer> layer = track ? track->active_layer() : qvl_ptr<qvl_layer>();
    return layer && layer->holds_clip(&clip);
}

// The smallest of the three levels wins; they are not multiplied: gain 0.8, opacity 0.5 and track
// value 0.7 give 0.5. A layer on no track gives 0. The layer itself must not be null.
double qvl_mixer_clip_host::layer_gain(const qvl_ptr<qvl_layer>& layer, double gain)
{
    gain = std::min<double>(gain, layer->opacity());
    return layer->get_track() ? std::min<double>(gain, layer->get_track()->get_value()) : 0;
}

int qvl_mixer_clip_host::stack_position(const qvl_ptr<qvl_layer>& layer)
{
    return layer->stack_position();
}

int qvl_mixer_clip_host::audio_channel_count()
{
    qvl_use<qvl_audiomanager> audio;
    return audio->channel_count();
}
