#pragma once
// The mixer's side of the clips: the editor's clip pool, the track manager,
// the layers and the sound output, found when a clip asks.
#include "media/qvl_clip_host.h"

class qvl_mixer_clip_host : public qvl_clip_host {
public:
    // Registers the host with the media's layer unless one is registered:
    // the editor, the track manager and every layer do when they are made,
    // so clips find the mixing whenever there is some.
    static void register_host();

    void release_clip(const qvl_ptr<qvl_clip>& clip) override;
    void touch_clip(const qvl_ptr<qvl_clip>& clip) override;
    void create_clip_for_media(qvl_cached_media* medium) override;
    bool clip_position(const qvl_ptr<qvl_layer>& layer, double& x, double& y) override;
    void put_on_active_track(const qvl_ptr<qvl_clip>& clip, bool fade_in) override;
    bool on_active_layer(const qvl_clip& clip) override;
    double layer_gain(const qvl_ptr<qvl_layer>& layer, double gain) override;
    int stack_position(const qvl_ptr<qvl_layer>& layer) override;
    int audio_channel_count() override;
};
