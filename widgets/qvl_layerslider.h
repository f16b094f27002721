#pragma once
// A slider that may be linked to a layer: when its layer lies on a track, a
// new value is also given to the same slider of the other layers of the
// track's transform set.
#include "widgets/qvl_slider.h"

#include <functional>

class qvl_layerslider : public qvl_slider {
public:
    // A layer as the target also becomes the slider's layer.
    void link_to(const qvl_ptr<qvl_widget>& target, int link_id) override;
    // As the slider; then the transform set of the layer's track follows.
    void set_value(float value) override;

    // Gives the slider's new value to the same slider of the other layers of
    // the track's transform set; set by the layer when it is placed on a
    // track.
    using transform_follower = std::function<void(qvl_layerslider& slider)>;
    void set_transform_follower(transform_follower follower) { follower_ = std::move(follower); }
    const qvl_ptr<qvl_widget>& get_layer() const { return layer; }

private:
    qvl_ptr<qvl_widget> layer;
    transform_follower follower_;
};
