#pragma once
// What a clip asks of the mixing it takes part in, a layer above the media:
// the editor's clip pool, the track manager that puts it on layers, the
// layers that play it, and the sound output. The mixer's side is registered
// when the program starts; without it a clip is placed nowhere and given
// back to no pool. Main thread only.
#include "widgets/qvl_ptr.h"

#include <memory>

class qvl_cached_media;
class qvl_clip;
class qvl_layer;

class qvl_clip_host {
public:
    virtual ~qvl_clip_host() = default;

    // The registered host; none before.
    static qvl_clip_host* registered() { return registered_.get(); }
    static void set_registered(std::unique_ptr<qvl_clip_host> host) { registered_ = std::move(host); }

    // ---- The editor's clip pool; nothing while there is no editor ----

    virtual void release_clip(const qvl_ptr<qvl_clip>& clip) = 0;
    virtual void touch_clip(const qvl_ptr<qvl_clip>& clip) = 0;
    virtual void create_clip_for_media(qvl_cached_media* medium) = 0;
    // Where the panel of a clip that the layer plays (none: a free clip)
    // sits on the editor; false without an editor.
    virtual bool clip_position(const qvl_ptr<qvl_layer>& layer, double& x, double& y) = 0;

    // ---- Tracks and layers ----

    // The clip on a new layer of the active track, which fades in when
    // asked; nothing without a track manager.
    virtual void put_on_active_track(const qvl_ptr<qvl_clip>& clip, bool fade_in) = 0;
    // Whether the active layer of the active track plays the clip.
    virtual bool on_active_layer(const qvl_clip& clip) = 0;
    // The gain no higher than the layer's opacity and its track's value (0
    // off a track).
    virtual double layer_gain(const qvl_ptr<qvl_layer>& layer, double gain) = 0;
    // The layer's place in its track's stack, from 0.
    virtual int stack_position(const qvl_ptr<qvl_layer>& layer) = 0;

    // ---- Sound ----

    // The output channels of the sound device.
    virtual int audio_channel_count() = 0;

private:
    static inline std::unique_ptr<qvl_clip_host> registered_;
};
