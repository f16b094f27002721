#include "widgets/qvl_layerslider.h"

#include "mixer/qvl_layer.h"
#include "mixer/qvl_track.h"

namespace {

// Set while a transform set is being synchronised, so the sliders it sets
// do not synchronise again.
bool synchronising = false;

} // namespace

void qvl_layerslider::link_to(const qvl_ptr<qvl_widget>& target, int link_id)
{
    layer = qvl_ptr<qvl_layer>(dynamic_cast<qvl_layer*>(target.get()));
    qvl_widget::link_to(target, link_id);
}

void qvl_layerslider::set_value(float value)
{
    qvl_slider::set_value(value);
    if (synchronising)
        return;
    synchronising = true;
    if (track)
        track->sync_transform_set(*this, qvl_ptr<qvl_layer>(layer));
    synchronising = false;
}
