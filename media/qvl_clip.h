#pragma once
// A clip: one playable media item on the editor surface. Layers show it,
// several layers may show the same clip, and the clip knows every layer that
// plays it. Its child controls are found by label (find_child), which makes
// them reachable as receiver addresses.
#include "widgets/qvl_widget.h"

#include <GL/glew.h>

#include <cstdint>
#include <set>
#include <vector>

class qvl_cached_media;
class qvl_layer;

class qvl_clip : public qvl_widget {
public:
    int get_type() const override { return qvl_kind_clip; }

    // Parameter control m of effect e of the clip's effect chain (both from
    // 0); empty when e lies outside the chain. The chain is empty until clips
    // take effects, so every lookup finds nothing yet.
    qvl_ptr<qvl_widget> get_effect_param(int e, int m) const;
    // Colour control m (a colour picker) of effect e; empty likewise.
    qvl_ptr<qvl_widget> get_effect_color(int e, int m) const;
    // Effect selector i (from 0) of the clip's settings panel; empty outside
    // the panel's selectors. The panel has none until it is built.
    qvl_ptr<qvl_widget> get_panel_widget(int i) const;

    // The medium the clip plays; none while it has none. The media manager
    // owns it.
    qvl_cached_media* get_media() const { return media_; }
    void set_media(qvl_cached_media* media);
    // The texture of the last update_and_render; 0 before the first one.
    GLuint output_texture() const { return output_texture_; }
    // Once per frame: the medium's current texture becomes the output
    // texture (the black texture without a medium).
    void update_and_render();

    // Adds the layer to or removes it from the layers that play the clip;
    // returns how many remain.
    int set_used_by_layer(const qvl_ptr<qvl_layer>& layer, bool add);
    bool is_used_by(const qvl_layer* layer) const;

    // Appends up to count start frames of the cache chunks the clip's
    // playback reaches next; false when its medium has no file cache. Clips
    // take no part in the cache yet, so nothing is needed.
    virtual bool list_needed_chunks(std::vector<int64_t>& starts, int count);
    // Key-in 0, key-out 1, position 0, speed 0.6, mode 0.2; clips have no
    // sliders yet.
    void reset_sliders();

private:
    qvl_cached_media* media_ = nullptr;
    GLuint output_texture_ = 0;
    std::set<qvl_ptr<qvl_layer>> layers_;
};
