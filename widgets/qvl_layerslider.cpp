#include "widgets/qvl_layerslider.h"

#include "widgets/qvl_kinds.h"

namespace {

// Set while a transform set is being synchronised, so the sliders it sets
// do not synchronise again.
bool synchronising = false;

} // namespace

void qvl_layerslider::link_to(const qvl_ptr<qvl_widget>& target, int link_id)
{
    layer = target && target->get_type() == qvl_kind_layer ? target : qvl_ptr<qvl_widget>();
    qvl_widget::link_to(target, link_id);
}

void qvl_layerslider::set_value(float value)
{
    qvl_slider::set_value(value);
    if (synchronising)
        return;
    synchronising = true;
    if (follower_)
        follower_(*this);
    synchronising = false;
}
